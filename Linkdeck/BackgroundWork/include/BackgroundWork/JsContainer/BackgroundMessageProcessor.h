#pragma once

// Turns a message from the window process (one value set off the background-task pipe) into a
// call of the session's handlers, chosen by its "__type" (an Int32 BackgroundMessageType):
// 0 hands the "notification" JSON as a PushNotification to the push chain, 1 hands
// "activationData" and the whole message to the activation chain, 2 tells hands-free calling
// that the app was activated for a call. The message comes from another process: an unknown
// or missing type, a value of the wrong kind, malformed notification JSON and a handler's
// failure are logged and dropped, never thrown at the caller.
//
// Threads: Process runs on the caller's flow (the main dispatcher); the handlers switch
// threads themselves.

#include <memory>

#include "DadAV/IPhoneTriggerConsumer.h"
#include "LinkdeckSession/Notifications/NotificationActivationHandlers.h"
#include "LinkdeckSession/Notifications/PushNotificationHandlers.h"
#include "plat/Task.h"
#include "plat/ValueSet.h"
#include "plat/ioc/Resolver.h"

namespace BackgroundWork::JsContainer {

class BackgroundMessageProcessor final {
public:
    BackgroundMessageProcessor(
        std::shared_ptr<LinkdeckSession::Notifications::IPushNotificationHandler> pushHandler,
        std::shared_ptr<LinkdeckSession::Notifications::INotificationActivationHandler> activationHandler,
        std::shared_ptr<DadAV::IPhoneTriggerConsumer> phoneTriggerConsumer);
    // The dependencies are "pushHandler", "activationHandler" and "phoneTriggerConsumer".
    [[nodiscard]] static std::shared_ptr<BackgroundMessageProcessor> Create(plat::ioc::Resolver& resolver);

    // Completes when the chosen handler has; never fails.
    [[nodiscard]] plat::Task<void> Process(plat::ValueSet message);

private:
    const std::shared_ptr<LinkdeckSession::Notifications::IPushNotificationHandler> _pushHandler;
    const std::shared_ptr<LinkdeckSession::Notifications::INotificationActivationHandler> _activationHandler;
    const std::shared_ptr<DadAV::IPhoneTriggerConsumer> _phoneTriggerConsumer;
};

}  // namespace BackgroundWork::JsContainer
