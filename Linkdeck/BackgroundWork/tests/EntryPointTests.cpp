/*
 * Runs BackgroundTask and AppServiceTask from activation to teardown against a real bootstrap,
 * with fakes for the session, the starter and the pipe. An activation takes deferrals and a
 * bootstrap reference, and the tests check that each is given back once, whether the end comes
 * from a cancelled wait, a failing session, a cancellation or a "die" message. The bootstrap, the
 * teardown listener and the settings are shared by the tasks of a test, so one message can end
 * several of them. The order of steps is read from the recorded log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BackgroundWork/AppService/IDesktopAppServiceStarter.h"
#include "BackgroundWork/ISession.h"
#include "BackgroundWork/StartupHandler.h"
#include "BackgroundWork/Tasks/AppServiceTask.h"
#include "BackgroundWork/Tasks/BackgroundTask.h"
#include "BackgroundWork/TeardownRequestListener.h"
#include "BootstrapTestSupport.h"
#include "Common/LocalSettings/LocalSettings.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "CommonUniversal/AppService/AppServiceError.h"
#include "SessionFakes.h"
#include "plat/Clock.h"
#include "plat/appmodel/AppServiceConnection.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/appmodel/BackgroundTriggers.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/ioc/Component.h"

namespace {

using namespace std::chrono_literals;
using BackgroundWork::StartupHandler;
using BackgroundWork::TeardownRequestListener;
using BackgroundWork::Tasks::AppServiceTask;
using BackgroundWork::Tasks::BackgroundTask;
using BackgroundWork::Testing::BootstrapFixture;
using BackgroundWork::Testing::FakePipe;
using BackgroundWork::Testing::RecordingTaskController;
using Brindlewave::AppService::AppServiceConsumerRouter;
using plat::appmodel::BackgroundTaskCancellationReason;

// Long enough that only a real hang reaches it; the waits return as soon as their condition holds.
constexpr auto kDeadline = 30s;

// One activation of a named registration: counts its deferrals and waits for all to end.
class Activation final : public plat::appmodel::IBackgroundTaskInstance {
public:
    Activation(std::shared_ptr<plat::appmodel::BackgroundTaskRegistration> registration,
               std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> details)
        : registration_(std::move(registration)), details_(std::move(details)) {}

    plat::Guid InstanceId() const override { return id_; }
    std::shared_ptr<plat::appmodel::BackgroundTaskRegistration> Task() const override { return registration_; }
    std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> TriggerDetails() const override {
        return details_;
    }
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> GetDeferral() override {
        {
            // Counted before the deferral is handed out, so its completion can never run ahead of
            // the count.
            std::lock_guard lock(mutex_);
            ++taken_;
        }
        // The callback uses this object, so a test must hold the Activation until its deferrals
        // have completed.
        return std::make_shared<plat::appmodel::BackgroundTaskDeferral>([this] {
            std::lock_guard lock(mutex_);
            ++completed_;
            changed_.notify_all();
        });
    }
    CanceledEvent& Canceled() override { return canceled_; }

    // Every deferral taken so far has completed (at least one was taken).
    [[nodiscard]] bool WaitEnded() {
        std::unique_lock lock(mutex_);
        // Requires at least one deferral because 0 == 0 would otherwise end the wait before the
        // task had begun.
        return changed_.wait_for(lock, kDeadline, [this] { return taken_ > 0 && taken_ == completed_; });
    }
    [[nodiscard]] int Completed() {
        std::lock_guard lock(mutex_);
        return completed_;
    }

private:
    plat::Guid id_ = plat::Guid::NewGuid();
    std::shared_ptr<plat::appmodel::BackgroundTaskRegistration> registration_;
    std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> details_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int taken_ = 0;
    int completed_ = 0;
    CanceledEvent canceled_;
};

class FakeSession final : public BackgroundWork::ISession {
public:
    // Atomic, as are the counters, because the task may call the session from a thread other than
    // the test's.
    std::atomic<bool> failStart{false};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> teardowns{0};

    plat::Task<void> Start() override {
        // Counted before the failure, so starts tells how often a start was tried and not how
        // often it succeeded.
        ++starts;
        if (failStart) {
            throw plat::InvalidOperationException("the script did not load");
        }
        co_return;
    }
    plat::Task<void> Stop() override {
        ++stops;
        co_return;
    }
    plat::Task<void> Teardown() override {
        ++teardowns;
        co_return;
    }
};

// Hands the test's pipe to the listener, as the worker's starter hands the service's pipe.
class FakeStarter final : public BackgroundWork::AppService::IDesktopAppServiceStarter {
public:
    FakeStarter(std::shared_ptr<TeardownRequestListener> listener, std::shared_ptr<FakePipe> pipe)
        : listener_(std::move(listener)), pipe_(std::move(pipe)) {}
    void Register() override {
        // exchange returns the old value: false on the first call, which passes, and true on later
        // ones, which throw as a real second registration does. Being atomic, it lets just one of
        // two simultaneous calls through.
        if (registered_.exchange(true)) {
            throw Brindlewave::AppService::AppServiceException(
                Brindlewave::AppService::AppServiceError::AlreadyRegistered);
        }
    }
    void Start() override {}
    // Gives the listener its pipe. The "die" test relies on this, as it sends to the pipe without
    // calling SetPipe itself.
    void UpdatePipeServices() override { listener_->SetPipe(pipe_); }

private:
    std::shared_ptr<TeardownRequestListener> listener_;
    std::shared_ptr<FakePipe> pipe_;
    std::atomic<bool> registered_{false};
};

class EntryPointTest : public BootstrapFixture {
protected:
    EntryPointTest() {
        // The manual clock is not advanced in these tests, so a delay above zero could keep a
        // start-up worker waiting.
        config->SetStartupDelay(0);
        // Stored now and run later, when the bootstrap installs its container. The factories
        // return the fixture's own objects, so a test can inspect exactly what the tasks resolved.
        installer->extra = [this](plat::ioc::Container& container) {
            container.Register(
                plat::ioc::Component<FakeSession>().For<BackgroundWork::ISession>().UsingFactory(
                    [session = session](plat::ioc::Resolver&) { return session; }),
                plat::ioc::Component<FakeStarter>()
                    .For<BackgroundWork::AppService::IDesktopAppServiceStarter>()
                    .UsingFactory([starter = starter](plat::ioc::Resolver&) { return starter; }),
                plat::ioc::Component<AppServiceConsumerRouter>().UsingFactory(
                    [router = router](plat::ioc::Resolver&) { return router; }));
        };
    }

    // The registration's name decides which worker the task takes itself for, and so which active
    // flag it sets.
    std::shared_ptr<Activation> Worker(const std::string& name) {
        plat::appmodel::BackgroundTaskBuilder builder(platform);
        builder.Name(name);
        builder.SetTrigger(std::make_shared<plat::appmodel::ApplicationTrigger>());
        return std::make_shared<Activation>(builder.Register(),
                                            std::make_shared<plat::appmodel::ApplicationTriggerDetails>(plat::ValueSet{}));
    }
    static std::shared_ptr<Activation> AppServiceActivation() {
        // Has no registration, since the trigger details alone mark an app-service activation.
        return std::make_shared<Activation>(
            nullptr, std::make_shared<plat::appmodel::AppServiceTriggerDetails>("brindlewave.Linkdeck.bgappservice",
                                                                                "caller", nullptr));
    }
    std::shared_ptr<BackgroundTask> MakeTask() {
        // Uses the fixture's one bootstrap and listener, as MakeAppServiceTask does, so that
        // reference counts add up across tasks and a "die" reaches them all.
        return std::make_shared<BackgroundTask>(BackgroundTask::Dependencies{
            bootstrap, listener, settings,
            std::make_shared<StartupHandler>(StartupHandler::Dependencies{config, nullptr, indicator, tasks, clock})});
    }
    std::shared_ptr<AppServiceTask> MakeAppServiceTask() {
        return std::make_shared<AppServiceTask>(AppServiceTask::Dependencies{bootstrap, listener, keeper});
    }
    static void Die(FakePipe& pipe) {
        plat::ValueSet message;
        // The text is arbitrary, as the listener also takes a bool under this key.
        message.Insert("die", std::string("now"));
        pipe.Receive(message);
    }

    std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform =
        plat::appmodel::BackgroundTaskPlatform::CreateInMemory();
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<TeardownRequestListener> listener = std::make_shared<TeardownRequestListener>();
    std::shared_ptr<FakePipe> pipe = std::make_shared<FakePipe>();
    // Must follow listener and pipe, which its initializer copies; declared earlier, it would copy
    // them before they were built.
    std::shared_ptr<FakeStarter> starter = std::make_shared<FakeStarter>(listener, pipe);
    std::shared_ptr<AppServiceConsumerRouter> router = std::make_shared<AppServiceConsumerRouter>();
    std::shared_ptr<Brindlewave::Background::BackgroundTaskKeeper> keeper =
        std::make_shared<Brindlewave::Background::BackgroundTaskKeeper>();
    std::shared_ptr<LinkdeckPwa::WebObjects::Config::ExternalConfig> config =
        std::make_shared<LinkdeckPwa::WebObjects::Config::ExternalConfig>();
    // Works on an in-memory root of its own, so the toast's state is kept apart from the settings
    // of the process.
    std::shared_ptr<LinkdeckSession::Notifications::WelcomeToast::WelcomeToastIndicator> indicator =
        std::make_shared<LinkdeckSession::Notifications::WelcomeToast::WelcomeToastIndicator>(
            std::make_shared<Brindlewave::LocalSettings::LocalSettings>(
                plat::appmodel::ApplicationDataContainer::CreateInMemoryRoot()->Values()));
    std::shared_ptr<RecordingTaskController> tasks = std::make_shared<RecordingTaskController>();
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
};

TEST_F(EntryPointTest, AStartupWorkerWhoseHandlerYieldsFalseTearsDownWithoutASession) {
    const auto activation = Worker("StartupWorker");
    const auto handler =
        std::make_shared<StartupHandler>(StartupHandler::Dependencies{config, nullptr, indicator, tasks, clock});
    // Comes before Run, so the handler yields false and the task must leave without touching the
    // session.
    handler->CancelWait();  // asked to leave before its start-up delay ran
    const auto task =
        std::make_shared<BackgroundTask>(BackgroundTask::Dependencies{bootstrap, listener, settings, handler});

    const auto run = task->Run(activation);
    ASSERT_TRUE(run.WaitFor(kDeadline));
    // Leaving early is a normal end, not a failure of the run.
    EXPECT_TRUE(run.IsCompletedSuccessfully());
    EXPECT_EQ(session->starts, 0);
    // The run did take a reference, so zero shows that the early exit also gives it back.
    EXPECT_EQ(bootstrap->RefCount(), 0);
    EXPECT_FALSE(settings->ActiveStartupTaskWorker());
    EXPECT_TRUE(activation->WaitEnded());
}

// Follows the count through both ends: 1 after the run, 2 after the extra Init, 1 after "die", and
// still 1 after the cancellation.
TEST_F(EntryPointTest, ACancellationAfterASuspendTeardownReleasesTheBootstrapOnce) {
    const auto activation = Worker("AppCloseWorker");
    const auto task = MakeTask();
    const auto run = task->Run(activation);
    ASSERT_TRUE(run.WaitFor(kDeadline));
    ASSERT_TRUE(run.IsCompletedSuccessfully());
    EXPECT_EQ(session->starts, 1);
    EXPECT_TRUE(settings->ActiveCloseTaskWorker());
    // Another activation stays counted, so a second release would show in the count.
    ASSERT_TRUE(bootstrap->Init(Worker("AppCloseWorker")).WaitFor(kDeadline));
    ASSERT_EQ(bootstrap->RefCount(), 2);

    // This test hands the pipe over itself and then sends the message that suspends the worker.
    listener->SetPipe(pipe);
    Die(*pipe);
    // Waits for the deferrals first, as the teardown may still be running when Die returns.
    ASSERT_TRUE(activation->WaitEnded());
    EXPECT_EQ(bootstrap->RefCount(), 1);
    EXPECT_FALSE(settings->ActiveCloseTaskWorker());

    // The platform may still cancel an instance that is already torn down; the handler must find
    // the work done.
    activation->Canceled().Raise(*activation, BackgroundTaskCancellationReason::Abort);
    ASSERT_TRUE(Loggers().back()->WaitFor("after teardown."));
    EXPECT_EQ(bootstrap->RefCount(), 1);
    // Count searches the lines of all the loggers, so a second bootstrap teardown would show even
    // if a later set-up had replaced the logger.
    EXPECT_EQ(Count("before teardown bootstrap"), 1);
}

// The run must end faulted, but only after deferrals and reference are returned; otherwise a
// failed start would keep the process counted as busy.
TEST_F(EntryPointTest, AThrowingSessionStartFailsTheRunAfterTheTeardown) {
    session->failStart = true;
    const auto activation = Worker("AppCloseWorker");
    // The test keeps only the run's Task, not the BackgroundTask itself.
    const auto run = MakeTask()->Run(activation);
    ASSERT_TRUE(run.WaitFor(kDeadline));
    // Makes sure that Get below throws; on a successful run the catch block with its check would
    // be skipped unnoticed.
    ASSERT_TRUE(run.IsFaulted());
    try {
        run.Get();
    } catch (const plat::Exception& failure) {
        // The run reports its own message; the session's "the script did not load" is not what the
        // caller gets.
        EXPECT_EQ(std::string(failure.what()), "startup failed");
    }
    // Torn down before the failure surfaced.
    EXPECT_TRUE(activation->WaitEnded());
    // Pins the number of deferrals a failing run takes; WaitEnded has already shown that none of
    // them is still open.
    EXPECT_EQ(activation->Completed(), 2);
    EXPECT_EQ(bootstrap->RefCount(), 0);
    EXPECT_EQ(Count("Terminating due to startup failure: "), 1);
}

// Two activations of different kinds share one bootstrap here, and a single "die" has to end both
// while the sender gets a single answer.
TEST_F(EntryPointTest, DieTearsDownAStartupWorkerAndAnAppServiceTaskAndIsAnsweredOnce) {
    const auto worker = Worker("StartupWorker");
    const auto run = MakeTask()->Run(worker);
    ASSERT_TRUE(run.WaitFor(kDeadline));
    ASSERT_TRUE(run.IsCompletedSuccessfully());
    // Started after the worker has finished starting, so the app-service task joins a bootstrap
    // that is already set up.
    const auto connection = AppServiceActivation();
    const auto serve = MakeAppServiceTask()->Run(connection);
    ASSERT_TRUE(serve.WaitFor(kDeadline));
    ASSERT_TRUE(serve.IsCompletedSuccessfully());
    // One reference each for the worker and the app-service task; without this check the zero
    // below could hide a task that never joined.
    ASSERT_EQ(bootstrap->RefCount(), 2);

    Die(*pipe);
    EXPECT_TRUE(worker->WaitEnded());
    EXPECT_TRUE(connection->WaitEnded());
    // Read after both activations have ended, so an extra answer sent before then would raise the
    // size above 1.
    const auto sent = pipe->Sent();
    ASSERT_EQ(sent.size(), 1U);
    ASSERT_NE(sent[0].Find("die"), nullptr);
    EXPECT_EQ(sent[0].Find("die")->AsString(), "ok");
    EXPECT_EQ(bootstrap->RefCount(), 0);
    // The worker's start is the only one: serving an app-service connection does not start a
    // session.
    EXPECT_EQ(session->starts, 1);
    // The last reference to go also unregisters the container.
    EXPECT_EQ(Brindlewave::DI::ClassContainer::Instance(), nullptr);

    // The app-service task answered only once the worker had left the bootstrap.
    const auto texts = Loggers().front()->Texts();
    // Gives the index of the first line holding the text, or texts.size() when there is none: with
    // 12 lines a missing text yields 12.
    const auto position = [&texts](const std::string& text) {
        return std::find_if(texts.begin(), texts.end(),
                            [&](const std::string& line) { return line.find(text) != std::string::npos; }) -
               texts.begin();
    };
    const auto workerLeaves = position("before teardown bootstrap");
    const auto answered = position("after waiting for actual teardown");
    // Below the size means the answer was logged. The comparison after it then also proves that
    // the worker's line exists, as a missing one would have the larger index.
    ASSERT_LT(answered, static_cast<std::ptrdiff_t>(texts.size()));
    EXPECT_LT(workerLeaves, answered);
}

}  // namespace
