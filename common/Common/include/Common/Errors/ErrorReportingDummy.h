#pragma once

#include "Common/Errors/IErrorReporting.h"

namespace Brindlewave::Errors {

// Reports nowhere.
class ErrorReportingDummy final : public IErrorReporting {
public:
    void ReportException(std::exception_ptr) override {}
    void ReportError(std::string_view, std::string_view) override {}
    void Close() override {}
};

}  // namespace Brindlewave::Errors
