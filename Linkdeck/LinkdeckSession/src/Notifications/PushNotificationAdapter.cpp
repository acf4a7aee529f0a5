/*
 * Bridges raw push notifications to the handler chain, which works on parsed ones. The
 * configuration decides whether the content is read directly or decrypted first, and only a
 * non-null result goes on to the handler.
 */
#include "LinkdeckSession/Notifications/PushNotificationAdapter.h"

#include <plat/Exception.h>

#include "Common/Logging/Logger.h"

namespace LinkdeckSession::Notifications {

using Brindlewave::UiCommon::Logger;

PushNotificationAdapter::PushNotificationAdapter(std::shared_ptr<IPushNotificationHandler> handler,
                                                 std::shared_ptr<INotificationsUtils> notificationUtils,
                                                 std::shared_ptr<Configuration::BuildConfig> config)
    : _handler(std::move(handler)), _notificationUtils(std::move(notificationUtils)), config_(std::move(config)) {
    // Tests the members, since the parameters have already been moved from. Handle later uses all
    // three without checking.
    if (!_handler || !_notificationUtils || !config_) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'handler')");
    }
}

std::shared_ptr<PushNotificationAdapter> PushNotificationAdapter::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<PushNotificationAdapter>(resolver.Component<IPushNotificationHandler>("handler"),
                                                     resolver.Component<INotificationsUtils>("notificationUtils"));
}

plat::Task<void> PushNotificationAdapter::Handle(plat::notifications::RawNotification rawNotif) {
    Logger::LogFunction("Handle");
    PushNotificationPtr notification;
    if (config_->UseWnsPush()) {
        notification = _notificationUtils->DeserializeNotification(rawNotif);
    } else {
        // Moving is fine because the raw notification is not needed again in this branch.
        notification = co_await _notificationUtils->DecryptNotification(std::move(rawNotif));
    }
    // Null means decryption failed and was already reported, so the push ends here. The handler's
    // answer is dropped, as no further handler follows.
    if (notification) {
        (void)co_await _handler->Handle(std::move(notification));
    }
}

}  // namespace LinkdeckSession::Notifications
