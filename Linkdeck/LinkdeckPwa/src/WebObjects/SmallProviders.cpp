#include <algorithm>

#include <plat/net/NetworkInformation.h>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/ErrorReportingController.h"
#include "LinkdeckPwa/WebObjects/HostNameProvider.h"
#include "LinkdeckPwa/WebObjects/LogWrapper.h"

namespace LinkdeckPwa::WebObjects {

using Brindlewave::Errors::ErrorReporter;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

void LogWrapper::Init(std::int32_t level, bool disablePrivateLogs) noexcept {
    level_ = std::max(0, level - 1);
    disablePrivateLogs_ = disablePrivateLogs;
}

void LogWrapper::log(std::int32_t level, const std::string& message) const {
    const std::int32_t scriptLevel = std::clamp(level, static_cast<std::int32_t>(JSLogLevel::Debug),
                                                static_cast<std::int32_t>(JSLogLevel::Fatal));
    Logger::LogWithTag(static_cast<level_enum>(scriptLevel + 1), "Web", message, "log");
}

std::optional<bool> ErrorReportingController::GetIsReportingEnabled() const {
    return ErrorReporter::IsReportingEnabled();
}

void ErrorReportingController::SetIsErrorReportingEnabled(std::optional<bool> enabled) {
    ErrorReporter::SetErrorReportingEnabled(enabled);
}

void ErrorReportingController::SetIsReportingEnabled(std::optional<bool> enabled) {
    ErrorReporter::SetReportingEnabled(enabled);
}

std::optional<std::string> HostNameProvider::GetHostName() const {
    for (const auto& name : plat::net::NetworkInformation::Current()->GetHostNames()) {
        if (name.Type == plat::net::HostNameType::DomainName) {
            return name.DisplayName;
        }
    }
    return std::nullopt;
}

}  // namespace LinkdeckPwa::WebObjects
