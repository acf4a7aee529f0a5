#pragma once

#include "Common/Logging/Logger.h"

namespace Brindlewave::Logging {

// The logger in place until a set-up installs another: drops everything.
class DebugLogger final : public UiCommon::ILogger {
public:
    void Log(UiCommon::level_enum, std::string_view, std::string_view) override {}
    void LogPrivate(UiCommon::level_enum, std::string_view, std::string_view,
                    std::string_view) override {}
    void Dispose() override {}
};

}  // namespace Brindlewave::Logging
