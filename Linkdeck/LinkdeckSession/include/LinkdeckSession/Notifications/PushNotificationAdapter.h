#pragma once

// The window process's entry for a raw push: turns it into a PushNotification (plain JSON
// with the edition's WNS push, Web Push encrypted otherwise) and runs it through the chain.
// Content that does not decrypt is dropped (the decoder reports it); a handler's failure, or
// plain content that does not parse, reaches the caller.

#include <memory>

#include <plat/Task.h>
#include <plat/ioc/Resolver.h>
#include <plat/notifications/RawNotification.h>

#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Notifications/NotificationsUtils.h"
#include "LinkdeckSession/Notifications/PushNotificationHandlers.h"

namespace LinkdeckSession::Notifications {

class PushNotificationAdapter final {
public:
    PushNotificationAdapter(std::shared_ptr<IPushNotificationHandler> handler,
                            std::shared_ptr<INotificationsUtils> notificationUtils,
                            std::shared_ptr<Configuration::BuildConfig> config =
                                Configuration::BuildConfig::Instance());
    // The chain is the resolution's "handler" argument.
    [[nodiscard]] static std::shared_ptr<PushNotificationAdapter> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<void> Handle(plat::notifications::RawNotification rawNotif);

private:
    const std::shared_ptr<IPushNotificationHandler> _handler;
    const std::shared_ptr<INotificationsUtils> _notificationUtils;
    const std::shared_ptr<Configuration::BuildConfig> config_;
};

}  // namespace LinkdeckSession::Notifications
