#include "LinkdeckSession/Log/LogLevelProvider.h"

#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"

namespace LinkdeckSession::Log {

void LogLevelProvider::GetPersistentLogSettings(Brindlewave::UiCommon::level_enum& level,
                                                bool& disablePrivateLogs) {
    const auto config = LinkdeckPwa::WebObjects::Config::ExternalConfig::GetInstance();
    level = static_cast<Brindlewave::UiCommon::level_enum>(config->LogLevel());
    disablePrivateLogs = config->DisablePrivateLogs();
}

}  // namespace LinkdeckSession::Log
