/*
 * Routes background tasks and toast activations to the handlers that serve them. InitPushHandlers
 * and InitToastHandlers build the two stored handlers from factories given at construction; until
 * they have run, a push or a toast is logged and dropped. TryHandleTaskActivation picks the route
 * by the task's registered name and reports whether the name was one it knows. A toast can come in
 * as activation arguments or as a background task, and both ways meet in HandleToast.
 */
#include "LinkdeckUniversalClient/LifeCycle/TaskActivator.h"

#include <exception>
#include <string>
#include <utility>

#include "BackgroundWork/Tasks/PhoneTask.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckPwa/WebObjects/InternetConnectedListener.h"
#include "LinkdeckSession/Notifications/NotificationHandlerFactories.h"
#include "LinkdeckSession/Notifications/PushNotificationAdapter.h"
#include "LinkdeckUniversalClient/Background/HandsfreeTaskRegistrator.h"
#include "LinkdeckUniversalClient/Background/TaskRegistrator.h"
#include "plat/appmodel/BackgroundTaskRegistration.h"
#include "plat/appmodel/NotificationTriggers.h"

namespace LinkdeckUniversalClient::LifeCycle {

using Background::HandsfreeTaskRegistrator;
using Background::TaskRegistrator;
using Brindlewave::DI::ClassContainer;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

namespace {

// The three names share one route. The task instance is handed on whole, so its name and trigger
// details stay available to the receiver.
bool IsPhoneTask(const std::string& name) {
    return name == HandsfreeTaskRegistrator::CallIncomingTaskName ||
           name == HandsfreeTaskRegistrator::CallDismissedTaskName ||
           name == HandsfreeTaskRegistrator::CallOriginLookupTaskName;
}

}  // namespace

TaskActivator::TaskActivator(Handlers handlers) : _handlers(std::move(handlers)) {}

// Each lambda looks its component up in the container when it is called, not here, so creating the
// activator resolves none of them.
std::shared_ptr<TaskActivator> TaskActivator::Create(plat::ioc::Resolver&) {
    using namespace LinkdeckSession::Notifications;
    Handlers handlers;
    handlers.makePushHandler = []() -> PushHandler {
        auto adapter = ClassContainer::Resolve<PushNotificationHandlerFactory>()->CreateMainProcHandler();
        // The adapter is made once, outside this inner lambda, and captured, so the notifications
        // that reach one handler share it instead of each asking the factory again.
        return [adapter](plat::notifications::RawNotification notification) {
            return adapter->Handle(std::move(notification));
        };
    };
    handlers.makeActivationHandler = [] {
        return ClassContainer::Resolve<NotificationActivationHandlerFactory>()->CreateMainProcHandler();
    };
    handlers.runPhoneTask = [](std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> instance) {
        ClassContainer::Resolve<BackgroundWork::Tasks::PhoneTask>()->Run(instance);
    };
    handlers.onInternetAvailable = [] {
        ClassContainer::Resolve<LinkdeckPwa::WebObjects::InternetConnectedListener>()->OnInternetConnected();
    };
    return std::make_shared<TaskActivator>(std::move(handlers));
}

// Has to run before a push task arrives: TryHandleTaskActivation does not build the handler on
// demand. A second call replaces the handler with a new one.
void TaskActivator::InitPushHandlers() {
    Logger::LogFunction("InitPushHandlers");
    _pushHandler = _handlers.makePushHandler();
}

void TaskActivator::InitToastHandlers() {
    Logger::LogFunction("InitToastHandlers");
    _activationHandler = _handlers.makeActivationHandler();
}

// Other kinds of activation, and null, fail the cast and complete without a log entry, so a caller
// can offer whatever arguments it was activated with.
plat::Task<void> TaskActivator::TryHandleToastActivation(std::shared_ptr<plat::appmodel::IActivatedEventArgs> args) {
    // Held in the coroutine frame so that the activator outlives the awaits below even if the
    // caller lets go of it.
    const auto self = shared_from_this();
    const auto toast = std::dynamic_pointer_cast<plat::appmodel::ToastNotificationActivatedEventArgs>(args);
    if (!toast) {
        co_return;
    }
    co_await HandleToast(toast->Argument(), toast->UserInput());
}

// True means that the task's name was recognised, not that the work succeeded: a push task without
// a notification is logged and still gives true.
plat::Task<bool> TaskActivator::TryHandleTaskActivation(
    std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance) {
    constexpr const char* kMember = "TryHandleTaskActivation";
    const auto self = shared_from_this();
    const auto registration = taskInstance->Task();
    // A task instance may come without a registration; it then gets an empty name instead of a
    // null dereference.
    const std::string name = registration ? registration->Name() : std::string();
    Logger::Log("task=" + name, kMember);
    // The details are untyped here. Each branch casts them to the type it needs, and both null and
    // a foreign type end as a null pointer in that branch's warning.
    const auto details = taskInstance->TriggerDetails();
    if (name == TaskRegistrator::PushTaskName) {
        const auto push = std::dynamic_pointer_cast<const plat::appmodel::RawNotificationTriggerDetails>(details);
        if (!push) {
            Logger::Log(level_enum::warn, "push task without a notification", kMember);
        } else if (!_pushHandler) {
            Logger::Log(level_enum::warn, "push handlers not initialized, dropping the notification", kMember);
        } else {
            // Awaited, so the returned task completes only after the notification is handled. An
            // exception from the handler reaches the caller, whereas HandleToast logs those
            // derived from std::exception and goes no further.
            co_await _pushHandler(push->Notification());
        }
        co_return true;
    }
    if (name == TaskRegistrator::ToastTaskName) {
        const auto action = std::dynamic_pointer_cast<const plat::appmodel::ToastNotificationActionTriggerDetail>(details);
        if (!action) {
            Logger::Log(level_enum::warn, "toast task without an action", kMember);
        } else {
            co_await HandleToast(action->Argument(), action->UserInput());
        }
        co_return true;
    }
    if (IsPhoneTask(name)) {
        _handlers.runPhoneTask(taskInstance);
        co_return true;
    }
    if (name == TaskRegistrator::InternetAvailableTaskName) {
        _handlers.onInternetAvailable();
        co_return true;
    }
    // The name belongs to none of the routes above; the caller may treat the task as not handled
    // here.
    co_return false;
}

// Both parameters are taken by value so that the coroutine frame owns them while it is suspended.
// It takes no reference to the activator itself: both callers hold one while they await it.
plat::Task<void> TaskActivator::HandleToast(std::string argument, plat::ValueSet userInput) {
    constexpr const char* kMember = "HandleToast";
    if (!_activationHandler) {
        Logger::Log(level_enum::warn, "toast handlers not initialized, dropping the activation", kMember);
        co_return;
    }
    // The argument comes from outside: one that no handler can read is logged, not raised.
    std::exception_ptr failure;
    bool handled = false;
    try {
        // A false result is not a failure; it is only logged as handled=False. The exception path
        // is the one that gives a warning.
        handled = co_await _activationHandler->Handle(std::move(argument), std::move(userInput));
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure) {
        Logger::Log(level_enum::warn, "toast activation failed, ex=" + ExceptionUtils::ToStringNoStack(failure),
                    kMember);
        co_return;
    }
    Logger::Log(std::string("handled=") + (handled ? "True" : "False"), kMember);
}

}  // namespace LinkdeckUniversalClient::LifeCycle
