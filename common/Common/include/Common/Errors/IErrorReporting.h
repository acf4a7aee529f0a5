#pragma once

#include <exception>
#include <string_view>

namespace Brindlewave::Errors {

// Where error reports go. Implementations accept concurrent calls from any thread.
class IErrorReporting {
public:
    IErrorReporting() = default;
    IErrorReporting(const IErrorReporting&) = delete;
    IErrorReporting& operator=(const IErrorReporting&) = delete;
    virtual ~IErrorReporting() = default;

    virtual void ReportException(std::exception_ptr e) = 0;
    virtual void ReportError(std::string_view module, std::string_view error) = 0;
    // Flushes what is pending and stops: later reports are dropped.
    virtual void Close() = 0;
};

}  // namespace Brindlewave::Errors
