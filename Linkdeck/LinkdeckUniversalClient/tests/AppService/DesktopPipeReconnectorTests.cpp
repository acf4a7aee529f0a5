/*
 * Checks when a lost desktop connection leads to the companion being launched again. A test gives
 * the reconnector a background task, cancels that task to play the drop, and moves a manual clock
 * across the delay while a counting launcher shows whether a launch followed. No real time passes,
 * so the exact moment of the launch can be tested. The recording logger shows which path the
 * reconnector took.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "AppService/AppServiceTestSupport.h"
#include "DesktopCompanionFakes.h"
#include "LinkdeckUniversalClient/AppService/DesktopPipeReconnector.h"
#include "plat/appmodel/AppServiceTaskInstance.h"

namespace LinkdeckUniversalClient::AppService {
namespace {

using namespace std::chrono_literals;
using Brindlewave::AppService::Testing::Logged;
using Brindlewave::Testing::RecordingLogger;
using Brindlewave::Testing::ScopedLoggerImpl;
using Brindlewave::UiCommon::level_enum;
using plat::appmodel::AppServiceTaskInstance;
using Testing::CountingLauncher;
using Testing::FakePipe;
using plat::appmodel::BackgroundTaskCancellationReason;

// Each call makes a separate task instance, so a test can cancel one without touching another.
std::shared_ptr<AppServiceTaskInstance> DesktopTask() {
    return AppServiceTaskInstance::Create(std::make_shared<plat::appmodel::AppServiceTriggerDetails>(
        "brindlewave.Linkdeck.pipeappservice", "Brindlewave.Linkdeck_test", nullptr));
}

class Reconnector : public ::testing::Test {
protected:
    std::shared_ptr<RecordingLogger> logger_ = std::make_shared<RecordingLogger>();
    ScopedLoggerImpl scopedLogger_{logger_};
    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>();
    std::shared_ptr<FakePipe> pipe_ = std::make_shared<FakePipe>();
    std::shared_ptr<CountingLauncher> launcher_ = std::make_shared<CountingLauncher>();
    // Declared last because its initializer uses the pipe, the launcher and the clock, which must
    // be built first.
    std::shared_ptr<DesktopPipeReconnector> reconnector_ =
        DesktopPipeReconnector::Create(pipe_, launcher_, clock_);
};

TEST_F(Reconnector, ADroppedConnectionRelaunchesAfterTheDelayUnlessSomethingEndsTheWait) {
    enum class During { Nothing, Connection, Cancel, Dispose, DroppedWithoutDispose };
    struct Case {
        During during;
        int launches;
        const char* logged;  // after the wait, or none
    };
    for (const auto& c : {Case{During::Nothing, 1, nullptr},
                          Case{During::Connection, 0, "TaskCanceledException: Reconnection cancelled"},
                          Case{During::Cancel, 0, "TaskCanceledException: Reconnection cancelled"},
                          Case{During::Dispose, 0, "TaskCanceledException: Reconnection cancelled"},
                          Case{During::DroppedWithoutDispose, 0, nullptr}}) {
        const auto what = static_cast<int>(c.during);
        // Each case gets a fresh reconnector, but the pipe, launcher and clock are shared with the
        // other cases. That is why the launch count is set back to zero next.
        auto reconnector = DesktopPipeReconnector::Create(pipe_, launcher_, clock_);
        launcher_->launches = 0;
        const auto task = DesktopTask();
        reconnector->SetAppServiceTask(task);
        task->Cancel(BackgroundTaskCancellationReason::ResourceRevocation);
        EXPECT_EQ(reconnector->get_DisconnectionReason(), 10) << what;
        EXPECT_TRUE(Logged(*logger_, level_enum::debug, "Will relaunch in 5 seconds")) << what;
        // One millisecond short of the five-second delay, so nothing may have launched yet. The
        // later step of 1 ms brings the total to exactly 5000 ms, at which the undisturbed case
        // must launch.
        clock_->Advance(4999ms);
        EXPECT_EQ(launcher_->launches.load(), 0) << what;
        switch (c.during) {
            case During::Nothing: break;
            case During::Connection: pipe_->SetConnected(true); break;
            case During::Cancel: reconnector->Cancel(); break;
            case During::Dispose: reconnector->Dispose(); break;
            case During::DroppedWithoutDispose: {
                std::weak_ptr<DesktopPipeReconnector> weak = reconnector;
                // This is the only strong reference held by the test, so dropping it must destroy
                // the object even though its wait is still pending.
                reconnector.reset();
                EXPECT_TRUE(weak.expired()) << "the pending relaunch holds it weakly";
                break;
            }
        }
        clock_->Advance(1ms);
        EXPECT_EQ(launcher_->launches.load(), c.launches) << what;
        if (c.logged != nullptr) {
            EXPECT_TRUE(Logged(*logger_, level_enum::debug, c.logged)) << what;
        }
        // The connection clears the disconnection reason, from 10 back to 0. The shared pipe must
        // then be disconnected again, or the next case's reconnector would start out connected.
        if (c.during == During::Connection) {
            EXPECT_EQ(reconnector->get_DisconnectionReason(), 0);
            EXPECT_TRUE(reconnector->IsConnected());
            pipe_->SetConnected(false);
        }
        // A further minute covers twelve delays, so a relaunch that repeated itself would raise
        // the count here.
        clock_->Advance(1min);
        EXPECT_EQ(launcher_->launches.load(), c.launches) << what << ": one relaunch per drop";
    }
}

TEST_F(Reconnector, OnlyTheLastTaskIsWatchedAndAWaitAfterAConnectionStillRelaunches) {
    const auto first = DesktopTask();
    const auto second = DesktopTask();
    reconnector_->SetAppServiceTask(first);
    reconnector_->SetAppServiceTask(second);
    // The first task was replaced before it is cancelled. Ten seconds is twice the delay, so a
    // wait started by mistake would have run out and launched.
    first->Cancel(BackgroundTaskCancellationReason::Abort);
    clock_->Advance(10s);
    EXPECT_EQ(launcher_->launches.load(), 0) << "a replaced task is not watched";

    pipe_->SetConnected(true);  // the new source serves the next drop
    second->Cancel(BackgroundTaskCancellationReason::Terminating);
    // The logged instance id shows that the cancellation came from the second task.
    EXPECT_TRUE(Logged(*logger_, level_enum::debug,
                       "id=" + second->InstanceId().ToString() + " reason=Terminating"));
    clock_->Advance(5s);
    EXPECT_EQ(launcher_->launches.load(), 1);
}

TEST_F(Reconnector, ReconnectLaunchesAtOnceAndTheSpansAreLogged) {
    reconnector_->Reconnect();
    EXPECT_EQ(launcher_->launches.load(), 1);
    // No pending timer means the launch did not go through the delay.
    EXPECT_EQ(clock_->PendingTimers(), 0U);
    EXPECT_TRUE(Logged(*logger_, level_enum::debug, "MinSessionTime=00:00:10, ReconnectionDelay=00:00:05"));
    EXPECT_FALSE(Logged(*logger_, level_enum::debug, "already connected"));

    pipe_->SetConnected(true);
    // The pipe connected before this object existed, so it gets no change event for that; it has
    // to read the current state when it is created.
    const auto connectedFromTheStart = DesktopPipeReconnector::Create(pipe_, launcher_, clock_);
    EXPECT_TRUE(Logged(*logger_, level_enum::debug, "already connected"));
    EXPECT_TRUE(connectedFromTheStart->IsConnected());
}

}  // namespace
}  // namespace LinkdeckUniversalClient::AppService
