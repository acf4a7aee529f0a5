#pragma once

// The log settings in force: those of the signed configuration, else its defaults (off,
// private values redacted).

#include "Common/Logging/Logger.h"

namespace LinkdeckSession::Log {

class LogLevelProvider {
public:
    LogLevelProvider() = delete;

    static void GetPersistentLogSettings(Brindlewave::UiCommon::level_enum& level,
                                         bool& disablePrivateLogs);
};

}  // namespace LinkdeckSession::Log
