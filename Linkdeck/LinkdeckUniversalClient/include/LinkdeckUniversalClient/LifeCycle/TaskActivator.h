#pragma once

// Hands toast activations and the window's in-process trigger tasks to their handlers, by the
// task's name: "PushTask" (a raw push) to the push chain, "Toast" (a toast action) to the
// activation chain, the three phone-call tasks to a PhoneTask of their own, and
// "InternetAvailable" to the internet-connected listener. Other names are not this one's.
// The two chains are built by InitPushHandlers and InitToastHandlers (the start-up chain
// calls them); a task for a chain not built yet is taken and logged, not handled.
//
// Threads: the UI thread.

#include <functional>
#include <memory>

#include "LinkdeckSession/Notifications/NotificationActivationHandlers.h"
#include "LinkdeckUniversalClient/LifeCycle/ITaskActivator.h"
#include "plat/notifications/RawNotification.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckUniversalClient::LifeCycle {

class TaskActivator final : public ITaskActivator, public std::enable_shared_from_this<TaskActivator> {
public:
    using PushHandler = std::function<plat::Task<void>(plat::notifications::RawNotification)>;
    using ActivationHandler = std::shared_ptr<LinkdeckSession::Notifications::INotificationActivationHandler>;

    // Where each kind of work goes; the container's come from Create.
    struct Handlers {
        std::function<PushHandler()> makePushHandler;
        std::function<ActivationHandler()> makeActivationHandler;
        std::function<void(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>)> runPhoneTask;
        std::function<void()> onInternetAvailable;
    };

    explicit TaskActivator(Handlers handlers);
    [[nodiscard]] static std::shared_ptr<TaskActivator> Create(plat::ioc::Resolver& resolver);

    void InitPushHandlers();
    void InitToastHandlers();

    [[nodiscard]] plat::Task<void> TryHandleToastActivation(
        std::shared_ptr<plat::appmodel::IActivatedEventArgs> args) override;
    [[nodiscard]] plat::Task<bool> TryHandleTaskActivation(
        std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance) override;

private:
    [[nodiscard]] plat::Task<void> HandleToast(std::string argument, plat::ValueSet userInput);

    const Handlers _handlers;
    PushHandler _pushHandler;
    ActivationHandler _activationHandler;
};

}  // namespace LinkdeckUniversalClient::LifeCycle
