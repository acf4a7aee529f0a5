/*
 * Drives the task controller through registration, access checks and unregistering, and judges it
 * by returned values, exact log lines and the registrations left in the platform. The fixture
 * backs the platform with a JSON document, so a test can read back what the controller had stored.
 * Controller time stands still until a test calls Advance on the manual clock. The tests with a
 * time limit therefore start the unregister call, wait until its timer exists, and only then move
 * the clock. A deferral held by the test decides when the running background task ends.
 */
#include "CommonUniversal/Background/TaskController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Common/Testing/RecordingLogger.h"
#include "plat/Exception.h"
#include "plat/appmodel/JsonDocument.h"

namespace BackgroundWork::Tasks {
// Empty, because only its qualified name matters: registering it stores the entry point
// "BackgroundWork.Tasks.BackgroundTask", so moving or renaming it breaks that expectation.
struct BackgroundTask {};
}  // namespace BackgroundWork::Tasks

namespace Brindlewave::Background {
namespace {

using namespace std::chrono_literals;
using plat::appmodel::BackgroundAccessStatus;
using plat::appmodel::BackgroundTaskPlatform;
using UiCommon::level_enum;

// Limit for each Await. It is not tied to the manual clock, so Advance does not use it up.
constexpr auto kDeadline = 20s;

// Turns a task into its result, or into the exception it failed with. A task still pending at the
// deadline raises a timeout instead of hanging the run.
template <typename T>
T Await(const plat::Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw plat::TimeoutException("the operation did not complete in time");
    }
    return task.Get();
}

// A manual clock that says when a timer has been created on it.
class SignallingClock final : public plat::IClock {
public:
    [[nodiscard]] plat::SteadyTime Now() const override { return inner_.Now(); }
    [[nodiscard]] plat::WallTime WallNow() const override { return inner_.WallNow(); }
    void Advance(plat::Duration step) { inner_.Advance(step); }
    // Completes with the first timer and stays completed, so it tells whether a timer was ever
    // made on this clock. It cannot be used to wait for a second one.
    [[nodiscard]] plat::Task<void> NextTimer() const { return timer_created_.GetTask(); }

protected:
    std::unique_ptr<plat::ITimer> DoCreateTimer(
        std::function<void()> callback, plat::Duration due, plat::Duration period,
        std::shared_ptr<plat::SyncContext> target) override {
        // The timer has to exist before the signal. A test woken by NextTimer advances the clock
        // at once, and a timer created after that step would miss it.
        auto timer = inner_.CreateTimer(std::move(callback), due, period, std::move(target));
        (void)timer_created_.TrySetResult();
        return timer;
    }

private:
    plat::ManualClock inner_;
    plat::TaskCompletionSource<void> timer_created_;
};

class TaskControllerTest : public ::testing::Test {
protected:
    // Matches the level and the whole text, so a changed prefix such as "InitAsync() " makes the
    // lookup fail.
    [[nodiscard]] bool Logged(level_enum level, const std::string& line) const {
        for (const auto& logged : log_->Lines()) {
            if (logged.level == level && logged.line == line) {
                return true;
            }
        }
        return false;
    }
    // The stored registration named `name` (as the registrations store keeps it).
    [[nodiscard]] plat::appmodel::IJsonDocument::Json Stored(const std::string& name) const {
        plat::appmodel::IJsonDocument::Json found;
        document_->Read([&](const auto& root) {
            for (const auto& entry : root["registrations"]) {
                if (entry["name"] == name) {
                    // Copied out, since the reference into the document is only used inside the
                    // Read callback. The loop does not stop at a hit, so with repeated names the
                    // last entry wins.
                    found = entry;
                }
            }
        });
        return found;
    }

    // Member order matters here: the document is built before the platform that uses it, and the
    // controller comes last because it takes the platform and the clock. Destruction runs in
    // reverse, so the logger outlives the controller.
    Testing::ScopedRecordingLogger log_;
    std::shared_ptr<plat::appmodel::InMemoryJsonDocument> document_ =
        std::make_shared<plat::appmodel::InMemoryJsonDocument>();
    std::shared_ptr<BackgroundTaskPlatform> platform_ = BackgroundTaskPlatform::Create(document_);
    std::shared_ptr<SignallingClock> clock_ = std::make_shared<SignallingClock>();
    TaskController controller_{platform_, clock_};
};

TEST_F(TaskControllerTest, RegistersOnlyAfterInitAndEachNameOnce) {
    using BackgroundWork::Tasks::BackgroundTask;
    // Before InitAsync a registration is refused through its return value, false here and a null
    // trigger below, and not by an exception.
    EXPECT_FALSE(Await(controller_.RegisterStartupTask<BackgroundTask>("Startup")));
    EXPECT_TRUE(Logged(level_enum::err, "RegisterTriggerTaskInternal() not initialized"));
    EXPECT_EQ(Await(controller_.RegisterAppTriggerTask<BackgroundTask>("OnDemand")), nullptr);

    Await(controller_.InitAsync());
    EXPECT_TRUE(Logged(level_enum::debug, "InitAsync() Initialized"));
    EXPECT_TRUE(Await(controller_.RegisterStartupTask<BackgroundTask>("Startup")));
    EXPECT_TRUE(Logged(level_enum::debug,
                       "CreateOutProcTaskBuilder() CreateOutProcTaskBuilder: "
                       "taskName=Startup"));
    EXPECT_TRUE(Logged(level_enum::debug,
                       "RegisterTriggerTaskInternal() Successfully registered task: Startup"));
    // Read from the document and not from the controller, so this checks what was really stored.
    const auto stored = Stored("Startup");
    EXPECT_EQ(stored["entryPoint"], "BackgroundWork.Tasks.BackgroundTask");
    EXPECT_EQ(stored["trigger"]["type"], 7);
    EXPECT_EQ(stored["trigger"]["oneShot"], false);

    EXPECT_FALSE(Await(controller_.RegisterStartupTask<BackgroundTask>("Startup")));
    EXPECT_TRUE(
        Logged(level_enum::err, "RegisterTriggerTaskInternal() Task Startup already registered"));
    // The repeated name added nothing: the count is still the one from the first registration.
    EXPECT_EQ(platform_->AllTasks().size(), 1U);

    const auto trigger = Await(controller_.RegisterAppTriggerTask<BackgroundTask>("OnDemand"));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(Await(trigger->RequestAsync()), plat::appmodel::ApplicationTriggerResult::Allowed);

    // This overload takes a ready trigger and no task type. The stored entry point is therefore
    // null, and the in-process builder is logged in place of the out-of-process one.
    EXPECT_TRUE(Await(controller_.RegisterTriggerTask(
        std::make_shared<plat::appmodel::SystemTrigger>(
            plat::appmodel::SystemTriggerType::InternetAvailable, false),
        "InProc")));
    EXPECT_TRUE(Stored("InProc")["entryPoint"].is_null());
    EXPECT_TRUE(Logged(level_enum::debug,
                       "CreateInProcTaskBuilder() CreateInProcTaskBuilder: taskName=InProc"));
}

TEST_F(TaskControllerTest, PlatformRefusalsAreLoggedNotThrown) {
    using BackgroundWork::Tasks::BackgroundTask;
    Await(controller_.InitAsync());
    // Two ways for the platform to say no. A refusal gives false and a plain warning; the failure
    // set up further down is an exception that the controller catches, logs and also turns into
    // false.
    platform_->RefuseNextRegister();
    EXPECT_FALSE(Await(controller_.RegisterStartupTask<BackgroundTask>("Refused")));
    EXPECT_TRUE(
        Logged(level_enum::warn, "RegisterTriggerTaskInternal() Failed to register task: Refused"));

    platform_->FailNextRegister(-2147024891);
    EXPECT_FALSE(Await(controller_.RegisterStartupTask<BackgroundTask>("Failing")));
    bool found = false;
    // The text between the exception type and the HResult is left open, so Logged cannot be used.
    // The line must start with the prefix (rfind from position 0) and contain the code somewhere
    // after it.
    for (const auto& line : log_->Lines()) {
        found |= line.level == level_enum::warn &&
                 line.line.rfind(
                     "RegisterTriggerTaskInternal() Got exception trying to register "
                     "task: Failing, exception: System.Runtime.InteropServices."
                     "COMException - ",
                     0) == 0 &&
                 line.line.find("HResult=-2147024891") != std::string::npos;
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(platform_->AllTasks().empty());
}

TEST(TaskControllerAccessTest, OnlyGrantingAnswersInitialize) {
    struct Case {
        BackgroundAccessStatus status;
        const char* refused_as;  // null when granted
    };
    // Each status with the name expected in the refusal. Unspecified counts as a refusal too,
    // although nobody denied anything.
    const Case cases[] = {
        {BackgroundAccessStatus::Unspecified, "Unspecified"},
        {BackgroundAccessStatus::AllowedWithAlwaysOnRealTimeConnectivity, nullptr},
        {BackgroundAccessStatus::AllowedMayUseActiveRealTimeConnectivity, nullptr},
        {BackgroundAccessStatus::Denied, "Denied"},
        {BackgroundAccessStatus::AlwaysAllowed, nullptr},
        {BackgroundAccessStatus::AllowedSubjectToSystemPolicy, nullptr},
        {BackgroundAccessStatus::DeniedBySystemPolicy, "DeniedBySystemPolicy"},
        {BackgroundAccessStatus::DeniedByUser, "DeniedByUser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::appmodel::ToString(c.status));
        // A new platform for each row, because the initialized flag lives on the platform and a
        // granted row would leave it set for the next.
        auto platform = BackgroundTaskPlatform::CreateInMemory();
        platform->SetAccessStatus(c.status);
        TaskController controller(platform, std::make_shared<plat::ManualClock>());
        if (c.refused_as == nullptr) {
            Await(controller.InitAsync());
            EXPECT_TRUE(platform->TaskControllerInitialized());
            continue;
        }
        try {
            Await(controller.InitAsync());
            // FAIL returns from the test, so a refusal wrongly taken as granted also skips the
            // rows after it.
            FAIL() << "a refusal counted as granted";
        } catch (const plat::Exception& refused) {
            EXPECT_EQ(
                refused.Message(),
                std::string("No permission to run in the background. Access=") + c.refused_as);
        }
        // A refused InitAsync must leave the flag unset, not just throw.
        EXPECT_FALSE(platform->TaskControllerInitialized());
    }
}

// Adds a task that is really running when it is unregistered. StartRunningTask fills the members
// in order: activation yields the deferral, then the registration is looked up by name.
class TaskControllerUnregisterTest : public TaskControllerTest {
protected:
    // A registered task with one running instance that holds a deferral.
    void StartRunningTask() {
        // Set before the trigger is requested, so the activation finds it. Taking the deferral
        // keeps the instance running until a test calls Complete.
        platform_->SetActivationHandler(
            [this](std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> instance) {
                (void)running_.TrySetResult(instance->GetDeferral());
            });
        Await(controller_.InitAsync());
        trigger_ = Await(
            controller_.RegisterAppTriggerTask<BackgroundWork::Tasks::BackgroundTask>("Session"));
        ASSERT_NE(trigger_, nullptr);
        ASSERT_EQ(Await(trigger_->RequestAsync()),
                  plat::appmodel::ApplicationTriggerResult::Allowed);
        // Allowed only answers the request; the instance is known to run once the handler has
        // delivered its deferral.
        deferral_ = Await(running_.GetTask());
        // Fetched while the name is still registered. Tests inspect its Completed event after
        // unregistering, when a lookup by name no longer finds it.
        registration_ = Await(controller_.GetTaskRegistration("Session"));
    }

    plat::TaskCompletionSource<std::shared_ptr<plat::appmodel::BackgroundTaskDeferral>> running_;
    std::shared_ptr<plat::appmodel::ApplicationTrigger> trigger_;
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> deferral_;
    std::shared_ptr<plat::appmodel::BackgroundTaskRegistration> registration_;
};

TEST_F(TaskControllerUnregisterTest, UnknownNameIsDoneAtOnce) {
    EXPECT_TRUE(Await(controller_.UnregisterTaskAndWait("Nothing", 5)));
    EXPECT_TRUE(Logged(level_enum::debug, "UnregisterTaskAndWait() Task name = Nothing"));
    // The limit of 5 would normally create a timer; an unknown name returns true before that
    // point.
    EXPECT_EQ(clock_->NextTimer().IsCompleted(), false) << "no wait for a task that is not there";
}

TEST_F(TaskControllerUnregisterTest, TaskThatNeverEndsTimesOutAfterTheFullWait) {
    StartRunningTask();
    const auto result = controller_.UnregisterTaskAndWait("Session", 5);
    // Without this wait, Advance could run before the controller has set its timer, and the
    // elapsed time would not count.
    Await(clock_->NextTimer());
    // The limit is in seconds: 5 becomes 5000 ms. After 4999 ms the call is still pending, and one
    // more millisecond ends it with false.
    clock_->Advance(4999ms);
    EXPECT_FALSE(result.IsCompleted());
    clock_->Advance(1ms);
    EXPECT_FALSE(Await(result));
    EXPECT_TRUE(Logged(level_enum::debug,
                       "HandleTaskTimeout() Starting to wait for task Session for 5000 ms"));
    EXPECT_TRUE(Logged(level_enum::warn,
                       "HandleTaskTimeout() task: Session, had reached timeout while trying to "
                       "destroy it after: 5000 ms"));
    // The registration is gone even though the wait timed out and the instance still holds its
    // deferral.
    EXPECT_FALSE(Await(controller_.IsRegistered("Session")));
    EXPECT_EQ(registration_->Completed().HandlerCount(), 0U) << "unsubscribed after the wait";
    deferral_->Complete();
}

TEST_F(TaskControllerUnregisterTest, TaskEndingAfterOneSecondAnswersTrueOnlyAtTheEnd) {
    StartRunningTask();
    const auto result = controller_.UnregisterTaskAndWait("Session", 5);
    Await(clock_->NextTimer());
    // Added after the controller's handler, so it runs after it.
    plat::TaskCompletionSource<void> completed;
    // Captured by value: copies of a completion source share one state, so the copy in the handler
    // completes the task awaited below.
    registration_->Completed().Add(
        [completed](const auto&, const auto&) { (void)completed.TrySetResult(); });

    clock_->Advance(1s);
    deferral_->Complete();
    Await(completed.GetTask());
    EXPECT_TRUE(Logged(level_enum::debug, "UnregisterTaskAndWait() BG task completed"));
    EXPECT_FALSE(result.IsCompleted()) << "the wait lasts the full time";
    // 1 s has passed already, so 4 s more reach the limit of 5 s. The answer is true because the
    // task ended within that time.
    clock_->Advance(4s);
    EXPECT_TRUE(Await(result));
    EXPECT_TRUE(Logged(level_enum::debug, "HandleTaskTimeout() Complete with status True"));
}

TEST_F(TaskControllerUnregisterTest, WithoutTimeLimitWaitsForTheEnd) {
    StartRunningTask();
    // The instance is canceled only after the controller has subscribed to Completed; ending
    // the task before that would end it unseen.
    plat::TaskCompletionSource<void> canceled;
    platform_->RunningInstances().front()->Canceled().Add(
        [canceled](const auto&, auto) { (void)canceled.TrySetResult(); });
    // A limit of 0 means no limit: no timer is created, and only the end of the task completes the
    // call.
    const auto result = controller_.UnregisterTaskAndWait("Session", 0);
    Await(canceled.GetTask());
    EXPECT_FALSE(result.IsCompleted());
    deferral_->Complete();
    EXPECT_TRUE(Await(result));
    EXPECT_FALSE(clock_->NextTimer().IsCompleted());
}

TEST_F(TaskControllerUnregisterTest, UnregisterTaskCancelsTheRunningInstance) {
    StartRunningTask();
    plat::TaskCompletionSource<plat::appmodel::BackgroundTaskCancellationReason> canceled;
    // Subscribed before unregistering, since the cancellation is raised by that call and would
    // otherwise be missed.
    platform_->RunningInstances().front()->Canceled().Add(
        [canceled](const auto&, auto reason) { (void)canceled.TrySetResult(reason); });
    Await(controller_.UnregisterTask("Session"));
    EXPECT_EQ(Await(canceled.GetTask()), plat::appmodel::BackgroundTaskCancellationReason::Abort);
    EXPECT_TRUE(Logged(level_enum::debug, "UnregisterTask() UnregisterTask: taskName=Session"));
    deferral_->Complete();
}

TEST(TaskControllerFileTest, RegistrationIsFoundAgainAfterReopening) {
    // Process id and clock reading keep the folder apart from those of other runs, whose
    // registrations would make the first one here a duplicate.
    auto folder = std::filesystem::temp_directory_path() /
                  ("linkdeck-tasks-" + std::to_string(::getpid()) + "-" +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    {
        // The block ends the first controller before the folder is opened again, so the second one
        // can know the name only from what was stored.
        TaskController first(BackgroundTaskPlatform::OpenFile(folder),
                             std::make_shared<plat::ManualClock>());
        Await(first.InitAsync());
        ASSERT_TRUE(
            Await(first.RegisterStartupTask<BackgroundWork::Tasks::BackgroundTask>("Startup")));
    }
    TaskController reopened(BackgroundTaskPlatform::OpenFile(folder),
                            std::make_shared<plat::ManualClock>());
    // No InitAsync on this controller: looking up registrations works without it, unlike
    // registering.
    EXPECT_TRUE(Await(reopened.IsRegistered("Startup")));
    EXPECT_FALSE(Await(reopened.IsRegistered("startup"))) << "names are compared exactly";
    const auto registration = Await(reopened.GetTaskRegistration("Startup"));
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->Name(), "Startup");
    std::error_code ignored;
    // With an error code argument a failed cleanup does not throw, so it cannot fail the test.
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace Brindlewave::Background
