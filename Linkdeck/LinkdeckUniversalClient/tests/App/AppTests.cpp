/*
 * Checks how App reacts to launches, activations, suspension, quitting and failures by comparing
 * the rig's journal and the host's exit count with exact expectations. Each test raises an event
 * on the in-memory host, drains the loop and then looks at the results, since the work is queued
 * and not finished when the event call returns. Steps that hang stand for an activation that keeps
 * the App's lock, and time passes only when a test advances the clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AppTestRig.h"
#include "Common/Testing/InMemoryDuplexPipe.h"
#include "LinkdeckUniversalClient/LifeCycle/CompanionPipeWiring.h"
#include "plat/appmodel/AppServiceTaskInstance.h"

namespace LinkdeckUniversalClient::testing {
namespace {

using namespace std::chrono_literals;
using plat::appmodel::ActivatedEventArgs;
using plat::appmodel::ActivationKind;
using plat::appmodel::ApplicationExecutionState;
using plat::appmodel::ExtendedExecutionResult;

// Starts a fresh App for each test. The members are built before SetUp runs, so the exception hook
// is already listening during start-up.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override { app = rig.Start(); }

    // Declared first and so destroyed last: the hook, the list and the App reference are gone
    // before the rig cancels hung steps.
    AppRig rig;
    std::shared_ptr<App> app;
    // Failures that reach the process's last line of defence.
    std::vector<std::exception_ptr> unhandled;
    // Has to follow the list it writes to, so that it is removed before the list is destroyed.
    plat::ScopedUnhandledExceptionHook hook{[this](std::exception_ptr e) { unhandled.push_back(e); }};
};

// A row's exits is the number of exit calls that this launch adds, not the running total.
struct LaunchCase {
    const char* arguments;
    ApplicationExecutionState previous;
    Journal expected;
    std::size_t exits;
};

// The "/preinstall" rows differ only in the previous state: from NotRunning it registers and
// exits, from Running it is treated as an ordinary launch. The quit path is taken from either
// state.
TEST_F(AppTest, LaunchArgumentsChooseTheQuitThePreinstallOrTheForegroundChain) {
    const std::vector<LaunchCase> cases = {
        {"/quit", ApplicationExecutionState::NotRunning, {"UnregisterAll", "StopBackgroundTask"}, 1},
        {"/launch_error", ApplicationExecutionState::Running, {"UnregisterAll", "StopBackgroundTask"}, 1},
        {"/preinstall", ApplicationExecutionState::NotRunning, {"RegisterPreInstall"}, 1},
        {"/preinstall", ApplicationExecutionState::Running, {"Init", "Toast"}, 0},
        {"", ApplicationExecutionState::NotRunning, {"Init", "Toast"}, 0},
    };
    // The host's counter keeps growing across rows, so the expectation is a sum: 1, 2 and 3 after
    // the first three rows, then 3 for the last two.
    std::size_t exits = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.arguments) + " " + plat::appmodel::ToString(c.previous));
        rig.fakes->journal.clear();
        rig.host->Launch(c.arguments, c.previous);
        rig.Drain();
        EXPECT_EQ(rig.fakes->journal, c.expected);
        exits += c.exits;
        EXPECT_EQ(rig.host->ExitCalls(), exits);
    }
}

// The text arrives through a different kind of event, yet the journal and the single exit must
// match those of the "/quit" launch.
TEST_F(AppTest, CommandLineArgumentsTakeTheSamePaths) {
    rig.host->Activate(std::make_shared<plat::appmodel::CommandLineActivatedEventArgs>(
        "/quit", ApplicationExecutionState::Running));
    rig.Drain();
    EXPECT_EQ(rig.fakes->journal, (Journal{"UnregisterAll", "StopBackgroundTask"}));
    EXPECT_EQ(rig.host->ExitCalls(), 1u);
}

struct PhoneCase {
    bool windowOpen;
    ApplicationExecutionState previous;
    const char* route;
    std::size_t exits;
};

// An exit needs both conditions, no window and a process that was not running. The last row has no
// window either, but its process was already running and must stay alive.
TEST_F(AppTest, PhoneCallActivationGoesToTheRouterAndExitsOnlyAWindowlessFreshProcess) {
    const std::vector<PhoneCase> cases = {
        {true, ApplicationExecutionState::NotRunning, "router to window", 0},
        {false, ApplicationExecutionState::NotRunning, "router to worker", 1},
        {false, ApplicationExecutionState::Running, "router to worker", 0},
    };
    // Summed as in the launch test: the total is 0, then 1, and still 1 after the last row.
    std::size_t exits = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(BoolWord(c.windowOpen)) + " " + plat::appmodel::ToString(c.previous));
        rig.fakes->journal.clear();
        rig.fakes->windowOpen = c.windowOpen;
        rig.host->Activate(std::make_shared<ActivatedEventArgs>(ActivationKind::PhoneCallActivation, c.previous));
        rig.Drain();
        EXPECT_EQ(rig.fakes->journal, Journal{c.route});  // never the foreground chain
        exits += c.exits;
        EXPECT_EQ(rig.host->ExitCalls(), exits);
    }
}

TEST_F(AppTest, EveryActivationLeavesTheCloseHandlerSubscribedOnce) {
    const auto navigation = plat::ui::SystemNavigationManagerPreview::GetForCurrentView();
    rig.host->Launch("", ApplicationExecutionState::NotRunning);
    rig.host->Activate(std::make_shared<ActivatedEventArgs>(ActivationKind::Protocol, ApplicationExecutionState::Running));
    rig.Drain();
    EXPECT_EQ(rig.fakes->journal, (Journal{"Init", "Toast", "Init", "Toast"}));
    // Both activations ran on the same view; subscribing again without a check would make this 2.
    EXPECT_EQ(navigation->CloseRequested.HandlerCount(), 1u);
}

TEST_F(AppTest, CancelledInitEndsQuietlyWithoutToastHandling) {
    rig.fakes->init = Outcome::Cancel;
    rig.host->Launch("", ApplicationExecutionState::NotRunning);
    rig.Drain();
    // The missing "Toast" shows that the chain stops at the cancelled step, and the empty list
    // below shows that a cancellation is not reported as a failure.
    EXPECT_EQ(rig.fakes->journal, Journal{"Init"});
    EXPECT_TRUE(unhandled.empty());
    // The lock was released: the next activation runs.
    rig.fakes->init = Outcome::Complete;
    rig.host->Launch("", ApplicationExecutionState::Running);
    rig.Drain();
    // The journal was not cleared, so the first "Init" is the cancelled one.
    EXPECT_EQ(rig.fakes->journal, (Journal{"Init", "Init", "Toast"}));
}

// closeFirst makes a close request the pending reason before the suspension; extension is the
// host's answer when more time is asked for.
struct SuspendCase {
    const char* name;
    bool closeFirst;
    ExtendedExecutionResult extension;
    plat::Duration deadline;
    Journal expected;
};

// Without a reason the budget is the smaller of 3 s and the deadline: 10 s gives 3000 and 2 s
// gives 2000. After a close request it is the full deadline, 10000, even when the extension is
// denied.
TEST_F(AppTest, SuspensionBudgetAndTeardownFollowThePendingReason) {
    const std::vector<SuspendCase> cases = {
        {"no reason, far deadline", false, ExtendedExecutionResult::Allowed, 10s, {"Suspend 3000"}},
        {"no reason, near deadline", false, ExtendedExecutionResult::Allowed, 2s, {"Suspend 2000"}},
        {"closing, granted", true, ExtendedExecutionResult::Allowed, 10s,
         {"CancelInit", "Suspend 10000", "TearDown quitting=False"}},
        {"closing, denied", true, ExtendedExecutionResult::Denied, 10s,
         {"CancelInit", "Suspend 10000", "TearDown quitting=False"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A closing row takes the container down with it, so the row after it needs a new one. The
        // same Fakes are passed in, which keeps the journal shared.
        if (!Brindlewave::DI::ClassContainer::Instance()) {
            Brindlewave::DI::ClassContainer::Register({FakeComponents(rig.fakes)});
        }
        rig.host->SetExtensionAnswer(c.extension);
        if (c.closeFirst) {
            auto handled = rig.host->RequestClose();  // not yet subscribed: nothing answers
            rig.Drain();
            rig.host->Launch("", ApplicationExecutionState::NotRunning);
            rig.Drain();
            handled = rig.host->RequestClose();
            rig.Drain();
            ASSERT_TRUE(handled.IsCompleted());
            EXPECT_FALSE(handled.Get());  // the page does not keep the window open
        }
        // Drops what the launch and the close request wrote, so "CancelInit" in the closing rows
        // is known to come from the suspension.
        rig.fakes->journal.clear();
        // The host counts requests over the whole test, so only the difference belongs to this
        // row: one after a close, none otherwise.
        const auto requestsBefore = rig.host->ExtensionRequests();
        auto suspended = rig.host->Suspend(c.deadline);
        rig.Drain();
        EXPECT_TRUE(suspended.IsCompleted());
        EXPECT_EQ(rig.fakes->journal, c.expected);
        EXPECT_EQ(rig.host->ExtensionRequests() - requestsBefore, c.closeFirst ? 1u : 0u);
    }
    // A close tears down without touching the trigger tasks, and the container went with it.
    EXPECT_EQ(Brindlewave::DI::ClassContainer::Instance(), nullptr);
}

TEST_F(AppTest, NiceQuitWithAWindowConsolidatesThenTheQuittingSuspensionUnregistersAndStopsFirst) {
    app->QuitApp();
    rig.Drain();
    // With a window, QuitApp only asks the view to close; the clean-up waits for the suspension
    // that follows.
    EXPECT_EQ(rig.host->Consolidations(), 1u);
    EXPECT_TRUE(rig.fakes->journal.empty());
    EXPECT_EQ(rig.host->ExitCalls(), 0u);

    auto suspended = rig.host->Suspend(10s);
    rig.Drain();
    EXPECT_TRUE(suspended.IsCompleted());
    // Compared with a plain close, the two trigger-task steps now stand between "Suspend" and
    // "TearDown", and quitting is True.
    EXPECT_EQ(rig.fakes->journal, (Journal{"CancelInit", "Suspend 10000", "UnregisterAll", "StopBackgroundTask",
                                           "TearDown quitting=True"}));
}

// With no window there is no view to consolidate, so the clean-up and the exit follow directly,
// with neither "Suspend" nor "TearDown".
TEST_F(AppTest, NiceQuitWithoutAWindowUnregistersStopsAndExits) {
    rig.host->SetWindowPresent(false);
    app->QuitApp();
    rig.Drain();
    EXPECT_EQ(rig.host->Consolidations(), 0u);
    EXPECT_EQ(rig.fakes->journal, (Journal{"UnregisterAll", "StopBackgroundTask"}));
    EXPECT_EQ(rig.host->ExitCalls(), 1u);
}

TEST_F(AppTest, TheCompanionsQuitRequestRunsTheNiceQuitOnTheUiThread) {
    // Without a window the quit shows its steps in the journal at once; with one it would show
    // only as a consolidation.
    rig.host->SetWindowPresent(false);
    const auto handler =
        std::make_shared<LifeCycle::LifeCyclePipeHandler>(std::make_shared<Brindlewave::Testing::InMemoryDuplexPipe>());
    (void)LifeCycle::CompanionPipeWiring::QuitAppOnRequest(*handler);
    plat::ValueSet quit;
    quit.Insert("class", std::string("LifeCycle"));
    quit.Insert("command", std::string("quit"));
    // The message is given straight to the handler, so the test does not depend on the pipe
    // carrying it.
    handler->OnMessageReceived(quit);
    EXPECT_TRUE(rig.fakes->journal.empty()) << "the quit waits for the UI thread";
    rig.Drain();
    EXPECT_EQ(rig.fakes->journal, (Journal{"UnregisterAll", "StopBackgroundTask"}));
    EXPECT_EQ(rig.host->ExitCalls(), 1u);
}

TEST_F(AppTest, ForcedQuitAbandonsAStepThatNeverCompletesAfterOneSecond) {
    rig.fakes->unregisterAll = Outcome::Hang;
    rig.host->Launch("/quit", ApplicationExecutionState::NotRunning);
    rig.Drain();
    EXPECT_EQ(rig.fakes->journal, Journal{"UnregisterAll"});
    // Pins the limit from both sides: at 999 ms the hung step is still awaited, and one
    // millisecond more lets StopBackgroundTask and the exit go ahead.
    rig.host->Time()->Advance(999ms);
    rig.Drain();
    EXPECT_EQ(rig.host->ExitCalls(), 0u);
    rig.host->Time()->Advance(1ms);
    rig.Drain();
    EXPECT_EQ(rig.fakes->journal, (Journal{"UnregisterAll", "StopBackgroundTask"}));
    EXPECT_EQ(rig.host->ExitCalls(), 1u);
}

TEST_F(AppTest, UncaughtFailureTearsDownPastAHungActivationThatHoldsTheLock) {
    rig.fakes->init = Outcome::Hang;
    rig.host->Launch("", ApplicationExecutionState::NotRunning);
    rig.Drain();
    // The rest of the test means nothing unless the hung step has started and holds the lock, so a
    // failure here stops it.
    ASSERT_EQ(rig.fakes->journal, Journal{"Init"});
    ASSERT_TRUE(rig.crashHandler);
    auto handed = rig.crashHandler();
    EXPECT_TRUE(handed.IsCompleted());  // does not wait for the teardown
    rig.Drain();
    // Init is still hanging, yet the teardown runs: it does not queue for the lock. Its budget is
    // the 3000 used when there is no pending reason.
    EXPECT_EQ(rig.fakes->journal, (Journal{"Init", "Suspend 3000", "TearDown quitting=False"}));
    EXPECT_EQ(rig.host->ExitCalls(), 1u);
}

TEST_F(AppTest, ShareAndInProcessTasksAreRoutedUnderTheLockAfterTheActivationBeforeThem) {
    rig.fakes->init = Outcome::Hang;
    rig.host->Launch("", ApplicationExecutionState::NotRunning);
    rig.host->ActivateShareTarget(std::make_shared<plat::appmodel::ShareTargetActivatedEventArgs>(
        nullptr, ApplicationExecutionState::Running));
    auto instance = plat::appmodel::AppServiceTaskInstance::Create(nullptr);  // no app-service details
    rig.host->ActivateInBackground(instance);
    instance->HandlerReturned();
    rig.Drain();
    // Background initialisation does not wait for the lock, but the share and the task do.
    EXPECT_EQ(rig.fakes->journal, (Journal{"Init", "BackgroundInit"}));
    // The only parked step is Init. Completing it lets its own "Toast" run first, then the waiting
    // share and task in the order they arrived.
    rig.fakes->hung.front().SetResult();
    rig.Drain();
    EXPECT_EQ(rig.fakes->journal, (Journal{"Init", "BackgroundInit", "Toast", "Share", "Task"}));
    EXPECT_TRUE(instance->IsEnded());
}

TEST_F(AppTest, AppServiceConnectionsAreHandedOnOutsideTheLock) {
    // The router is a real one; this handler plays the consumer and records the name of the
    // connection it was given.
    Brindlewave::DI::ClassContainer::Resolve<Brindlewave::AppService::AppServiceConsumerRouter>()->Register(
        "svc", std::nullopt, [this](auto, auto details) { rig.fakes->journal.push_back("app service " + details->Name()); });
    rig.fakes->init = Outcome::Hang;  // the activation keeps the lock
    rig.host->Launch("", ApplicationExecutionState::NotRunning);
    auto instance = plat::appmodel::AppServiceTaskInstance::Create(
        std::make_shared<plat::appmodel::AppServiceTriggerDetails>("svc", "", nullptr));
    rig.host->ActivateInBackground(instance);
    instance->HandlerReturned();
    rig.Drain();
    // Init still hangs here, as the missing "Toast" shows, so the connection reached its consumer
    // without waiting for the activation.
    EXPECT_EQ(rig.fakes->journal, (Journal{"Init", "BackgroundInit", "app service svc"}));
    EXPECT_TRUE(instance->IsEnded());  // the application's deferral is complete
}

TEST_F(AppTest, EveryDeferralCompletesWhenItsWorkFails) {
    // Suspension.
    rig.fakes->suspend = Outcome::Throw;
    auto suspended = rig.host->Suspend(10s);
    rig.Drain();
    EXPECT_TRUE(suspended.IsCompleted());

    // Close request: a page that subscribed without a web view fails the exit handler.
    rig.host->Launch("", ApplicationExecutionState::NotRunning);
    rig.Drain();
    Brindlewave::DI::ClassContainer::Resolve<LinkdeckPwa::WebObjects::App::AppExitHandler>()
        ->SubscribeToCloseRequestedEvent();
    auto handled = rig.host->RequestClose();
    rig.Drain();
    EXPECT_TRUE(handled.IsCompleted());

    // Background task.
    rig.fakes->backgroundInit = Outcome::Throw;
    auto instance = plat::appmodel::AppServiceTaskInstance::Create(nullptr);
    rig.host->ActivateInBackground(instance);
    instance->HandlerReturned();
    rig.Drain();
    EXPECT_TRUE(instance->IsEnded());
    // One failure from each section, the suspension, the close request and the background task:
    // completing a deferral must not swallow the error.
    EXPECT_EQ(unhandled.size(), 3u);
}

}  // namespace
}  // namespace LinkdeckUniversalClient::testing
