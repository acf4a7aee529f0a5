#include "LinkdeckPwa/WebObjects/NotificationCountUpdater.h"

#include <exception>

#include <fmt/format.h>

#include <plat/Exception.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/CurrentContext.h"

namespace LinkdeckPwa::WebObjects {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::Errors::ErrorReporter;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
namespace notifications = plat::notifications;

NotificationCountUpdater::NotificationCountUpdater()
    : NotificationCountUpdater(notifications::ToastPlatform::Current()) {}

NotificationCountUpdater::NotificationCountUpdater(
    std::shared_ptr<notifications::IToastPlatform> platform)
    : platform_(std::move(platform)), _syncContext(RequireCurrentContext("NotificationCountUpdater")) {
    if (!platform_) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'platform')");
    }
}

void NotificationCountUpdater::SetBadgeValue(std::string value) {
    (void)_syncContext->TryPost(
        [self = shared_from_this(), value = std::move(value)] { self->UpdateBadge(value); });
}

void NotificationCountUpdater::SetNumber(std::int32_t newNumber) {
    (void)_syncContext->TryPost([self = shared_from_this(), newNumber] {
        self->UpdateBadge(std::to_string(newNumber));
        DelegateExtensions::InvokeConditionally(self->countUpdate_, *self, self, newNumber);
    });
}

void NotificationCountUpdater::UpdateBadge(const std::string& value) {
    try {
        Logger::LogFunction("UpdateBadge");
        auto content =
            notifications::BadgeUpdateManager::GetTemplateContent(notifications::BadgeTemplateType::BadgeNumber);
        if (auto badge = content.SelectSingleNode("/badge"); badge && badge->IsElement()) {
            badge->SetAttribute("value", value);
        }
        platform_->CreateBadgeUpdaterForApplication()->Update(notifications::BadgeNotification(content));
        Logger::Log("Updated tastkbar badge with value " + value, "UpdateBadge");
    } catch (...) {
        ErrorReporter::ReportError(
            "Webview", fmt::format("Failed to update taskbar badge: {0}",
                                   ExceptionUtils::FormatException(std::current_exception())));
    }
}

}  // namespace LinkdeckPwa::WebObjects
