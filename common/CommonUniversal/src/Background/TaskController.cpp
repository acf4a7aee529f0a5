/*
 * Registers, finds and unregisters background tasks by name through the platform object the
 * controller holds. Registering needs an earlier InitAsync that was granted access, while lookups
 * and unregistering do not check for it. The public methods pass their arguments on to the
 * coroutines of the unnamed namespace, where FindRegistration is the shared lookup. Failed
 * registrations are logged and reported as null or false, but a refused access request is thrown.
 * UnregisterTaskAndWait also joins the task's Completed event with a delay on the clock.
 */
#include "CommonUniversal/Background/TaskController.h"

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/TaskCombinators.h"

namespace Brindlewave::Background {

using plat::appmodel::ApplicationTrigger;
using plat::appmodel::BackgroundAccessStatus;
using plat::appmodel::BackgroundTaskPlatform;
using plat::appmodel::BackgroundTaskRegistration;
using plat::appmodel::IBackgroundTrigger;
using Platform = std::shared_ptr<BackgroundTaskPlatform>;
using UiCommon::level_enum;
using UiCommon::Logger;

// The operations are coroutines that take what they need by value and never touch the
// controller after their first suspension, so a controller dropped while one is pending
// leaves nothing dangling.
namespace {

// Lists the refusals, so a status not named here counts as granted.
[[nodiscard]] bool IsGranted(BackgroundAccessStatus status) {
    switch (status) {
        case BackgroundAccessStatus::Unspecified:
        case BackgroundAccessStatus::Denied:
        case BackgroundAccessStatus::DeniedBySystemPolicy:
        case BackgroundAccessStatus::DeniedByUser:
            return false;
        default:
            return true;
    }
}

// The flag is kept by the platform object, so controllers sharing one platform do not ask again
// once access was granted. A refusal throws before the flag is set, and the next call asks anew.
plat::Task<void> Init(Platform platform) {
    if (platform->TaskControllerInitialized()) {
        co_return;
    }
    Logger::LogFunction("InitAsync");
    const auto status = co_await platform->RequestAccessAsync();
    if (!IsGranted(status)) {
        throw plat::Exception(fmt::format("No permission to run in the background. Access={0}",
                                          plat::appmodel::ToString(status)));
    }
    platform->SetTaskControllerInitialized();
    Logger::Log("Initialized", "InitAsync");
}

// Names are compared exactly and the first match wins; null means that no task has this name.
plat::Task<std::shared_ptr<BackgroundTaskRegistration>> FindRegistration(Platform platform,
                                                                         std::string taskName) {
    // The store is read on a pool thread; the awaiter resumes where it awaited.
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    for (auto& registration : platform->AllTasks()) {
        if (registration->Name() == taskName) {
            co_return registration;
        }
    }
    co_return nullptr;
}

// Sets no entry point, which is the one difference from OutProcBuilder apart from logging.
plat::appmodel::BackgroundTaskBuilder InProcBuilder(const Platform& platform,
                                                    const std::string& taskName) {
    Logger::Log("CreateInProcTaskBuilder: taskName=" + taskName, "CreateInProcTaskBuilder");
    plat::appmodel::BackgroundTaskBuilder builder(platform);
    builder.Name(taskName);
    return builder;
}

plat::appmodel::BackgroundTaskBuilder OutProcBuilder(const Platform& platform,
                                                     const std::string& taskName,
                                                     const std::string& entryPoint) {
    Logger::Log("CreateOutProcTaskBuilder: taskName=" + taskName, "CreateOutProcTaskBuilder");
    plat::appmodel::BackgroundTaskBuilder builder(platform);
    builder.Name(taskName);
    builder.TaskEntryPoint(entryPoint);
    return builder;
}

// Hands back the given trigger on success and null when access was not initialized, the name is
// taken, Register answers false or the building throws. An exception from the lookup lies outside
// the try and reaches the awaiter.
plat::Task<std::shared_ptr<IBackgroundTrigger>> RegisterInternal(
    Platform platform, std::shared_ptr<IBackgroundTrigger> trigger, std::string name,
    std::optional<std::string> entryPoint) {
    constexpr const char* kMember = "RegisterTriggerTaskInternal";
    if (!platform->TaskControllerInitialized()) {
        Logger::Log(level_enum::err, "not initialized", kMember);
        co_return nullptr;
    }
    // Awaited outside the condition: g++ 12 destroys the temporaries of a co_await in an if
    // twice.
    const auto existing = co_await FindRegistration(platform, name);
    // An existing task is left as it is: the new trigger does not replace the old one.
    if (existing) {
        Logger::Log(level_enum::err, "Task " + name + " already registered", kMember);
        co_return nullptr;
    }
    try {
        // The presence of the optional decides, not its content, so an empty entry point string
        // still selects the out-of-process builder.
        auto builder = entryPoint ? OutProcBuilder(platform, name, *entryPoint)
                                  : InProcBuilder(platform, name);
        builder.SetTrigger(trigger);
        if (builder.Register()) {
            Logger::Log("Successfully registered task: " + name, kMember);
            co_return trigger;
        }
        Logger::Log(level_enum::warn, "Failed to register task: " + name, kMember);
    } catch (...) {
        Logger::Log(level_enum::warn,
                    fmt::format("Got exception trying to register task: {0}, exception: {1}", name,
                                Errors::ExceptionUtils::FullText(std::current_exception())),
                    kMember);
    }
    co_return nullptr;
}

// Reduces the trigger-or-null answer to a flag; an exception of the inner task still comes
// through.
plat::Task<bool> RegisteredAsBool(plat::Task<std::shared_ptr<IBackgroundTrigger>> registering) {
    co_return (co_await registering) != nullptr;
}

plat::Task<std::shared_ptr<ApplicationTrigger>> RegisterAppTrigger(Platform platform,
                                                                   std::string name,
                                                                   std::string entryPoint) {
    // Kept in its concrete type because RegisterInternal answers with the base type. Its answer is
    // used just as a yes or no, and this pointer is what the caller gets.
    auto trigger = std::make_shared<ApplicationTrigger>();
    const auto registered = co_await RegisterInternal(std::move(platform), trigger, std::move(name),
                                                      std::move(entryPoint));
    co_return registered ? trigger : nullptr;
}

plat::Task<void> Unregister(Platform platform, std::string name) {
    Logger::Log("UnregisterTask: taskName=" + name, "UnregisterTask");
    // A name that is not registered is no error; the call then ends without doing anything.
    if (auto registration = co_await FindRegistration(platform, name)) {
        registration->Unregister(true);
    }
}

// Waits the full `timeoutMs` (also when the end comes sooner), then answers whether it came.
plat::Task<bool> HandleTaskTimeout(std::shared_ptr<plat::IClock> clock, std::string taskName,
                                   plat::TaskCompletionSource<bool> completion,
                                   std::int64_t timeoutMs) {
    constexpr const char* kMember = "HandleTaskTimeout";
    Logger::Log(fmt::format("Starting to wait for task {0} for {1} ms", taskName, timeoutMs),
                kMember);
    // The continuation need not return to the caller's context, so a blocked context does not hold
    // it up.
    co_await clock->Delay(std::chrono::milliseconds(timeoutMs)).ConfigureAwait(false);
    const auto done = completion.GetTask();
    // Get is reached only for a finished task, so it does not wait. The answer tells that the end
    // came, whatever value was set.
    if (done.IsCompleted()) {
        Logger::Log(fmt::format("Complete with status {0}", done.Get() ? "True" : "False"),
                    kMember);
        co_return true;
    }
    Logger::Log(level_enum::warn,
                "task: " + taskName + ", had reached timeout while trying to destroy it " +
                    fmt::format("after: {0} ms", timeoutMs),
                kMember);
    co_return false;
}

// Removes the Completed subscription however the wait ends.
class CompletedSubscription {
public:
    // Reads registration_ and not the parameter, which has been moved from by then. That relies on
    // registration_ being declared before token_.
    CompletedSubscription(std::shared_ptr<BackgroundTaskRegistration> registration,
                          BackgroundTaskRegistration::CompletedEvent::Handler handler)
        : registration_(std::move(registration)),
          token_(registration_->Completed().Add(std::move(handler))) {}
    // Runs when the coroutine frame holding it is destroyed or its scope is left, so an exception
    // during the wait also removes the handler.
    ~CompletedSubscription() { registration_->Completed().Remove(token_); }
    // A copy would remove the same token a second time.
    CompletedSubscription(const CompletedSubscription&) = delete;
    CompletedSubscription& operator=(const CompletedSubscription&) = delete;

private:
    std::shared_ptr<BackgroundTaskRegistration> registration_;
    plat::EventToken token_;
};

// Answers true when the task is not registered or its Completed event arrived, and false when the
// timeout passed first. A timeout of zero or less sets no limit, and the wait then lasts until the
// event comes.
plat::Task<bool> UnregisterAndWait(Platform platform, std::shared_ptr<plat::IClock> clock,
                                   std::string name, int timeoutSeconds) {
    constexpr const char* kMember = "UnregisterTaskAndWait";
    Logger::Log("Task name = " + name, kMember);
    // The handler holds a copy that sets the same result, so an event arriving late does not touch
    // a dead local.
    plat::TaskCompletionSource<bool> completion;
    auto registration = co_await FindRegistration(platform, name);
    if (!registration) {
        co_return true;
    }
    // Subscribed before Unregister, since an end reported between the two would otherwise be
    // missed and the wait without a limit would not finish.
    CompletedSubscription subscription(
        registration, [completion](const BackgroundTaskRegistration&,
                                   const plat::appmodel::BackgroundTaskCompletedEventArgs&) {
            Logger::Log("BG task completed", "UnregisterTaskAndWait");
            (void)completion.TrySetResult(true);
        });
    registration->Unregister(true);
    if (timeoutSeconds > 0) {
        // Widened before multiplying: 5 seconds give 5000 ms, and 3000000 seconds give 3000000000
        // ms, which no longer fits a 32-bit int.
        const bool finished = co_await HandleTaskTimeout(clock, name, completion,
                                                         std::int64_t{timeoutSeconds} * 1000);
        (void)completion.TrySetResult(finished);
    }
    // The first result set stays. If the event slips in after the timeout check but before the
    // false is set, the answer is still true.
    co_return co_await completion.GetTask();
}

}  // namespace

TaskController::TaskController()
    : TaskController(BackgroundTaskPlatform::Default(), plat::DefaultClock()) {}

TaskController::TaskController(Platform platform, std::shared_ptr<plat::IClock> clock)
    : platform_(std::move(platform)), clock_(std::move(clock)) {
    // Tests the members because the parameters were moved from. The coroutines use both pointers
    // without checking them again.
    if (!platform_ || !clock_) {
        throw plat::ArgumentNullException("The task controller needs a platform and a clock.");
    }
}

plat::Task<void> TaskController::InitAsync() {
    return Init(platform_);
}

plat::Task<std::shared_ptr<BackgroundTaskRegistration>> TaskController::GetTaskRegistration(
    std::string taskName) {
    return FindRegistration(platform_, std::move(taskName));
}

plat::appmodel::BackgroundTaskBuilder TaskController::CreateInProcTaskBuilder(
    const std::string& taskName) {
    return InProcBuilder(platform_, taskName);
}

plat::appmodel::BackgroundTaskBuilder TaskController::CreateOutProcTaskBuilder(
    const std::string& taskName, const std::string& entryPoint) {
    return OutProcBuilder(platform_, taskName, entryPoint);
}

// Common path of the bool-returning registrations; the app trigger registration goes to
// RegisterInternal by way of RegisterAppTrigger.
plat::Task<std::shared_ptr<IBackgroundTrigger>> TaskController::RegisterTriggerTaskInternal(
    std::shared_ptr<IBackgroundTrigger> trigger, std::string name,
    std::optional<std::string> entryPoint) {
    return RegisterInternal(platform_, std::move(trigger), std::move(name), std::move(entryPoint));
}

plat::Task<bool> TaskController::RegisterTriggerTask(std::shared_ptr<IBackgroundTrigger> trigger,
                                                     std::string name) {
    // The missing entry point selects the in-process builder.
    return RegisteredAsBool(
        RegisterTriggerTaskInternal(std::move(trigger), std::move(name), std::nullopt));
}

plat::Task<bool> TaskController::RegisterOutOfProcTriggerTask(
    std::shared_ptr<IBackgroundTrigger> trigger, std::string name, std::string entryPoint) {
    return RegisteredAsBool(
        RegisterTriggerTaskInternal(std::move(trigger), std::move(name), std::move(entryPoint)));
}

plat::Task<bool> TaskController::RegisterOutOfProcSystemTriggerTask(
    plat::appmodel::SystemTriggerType type, std::string name, std::string entryPoint) {
    // System triggers repeat: a task registered here runs on every occurrence.
    return RegisterOutOfProcTriggerTask(
        std::make_shared<plat::appmodel::SystemTrigger>(type, /*oneShot=*/false), std::move(name),
        std::move(entryPoint));
}

// Gives the caller the new trigger itself instead of a flag, or null if the registration failed.
plat::Task<std::shared_ptr<ApplicationTrigger>> TaskController::RegisterOutOfProcAppTriggerTask(
    std::string name, std::string entryPoint) {
    return RegisterAppTrigger(platform_, std::move(name), std::move(entryPoint));
}

plat::Task<void> TaskController::UnregisterTask(std::string name) {
    return Unregister(platform_, std::move(name));
}

plat::Task<bool> TaskController::UnregisterTaskAndWait(std::string name, int timeoutSeconds) {
    return UnregisterAndWait(platform_, clock_, std::move(name), timeoutSeconds);
}

plat::Task<bool> TaskController::IsRegistered(std::string name) {
    // The lambda captures nothing on purpose: it is destroyed when this statement ends, while its
    // parameters are copied into the coroutine frame and last through the await.
    return [](Platform platform, std::string taskName) -> plat::Task<bool> {
        co_return (co_await FindRegistration(std::move(platform), std::move(taskName))) != nullptr;
    }(platform_, std::move(name));
}

}  // namespace Brindlewave::Background
