/*
 * Tests the two ends of a background activation: the listener that takes a "die" request from a
 * pipe and answers it, and the start-up handler that waits, may show a welcome toast and may
 * unregister the startup task. The listener tests push messages through a fake pipe and read back
 * what was sent. The handler tests set up stored toast state, then advance a manual clock through
 * the start-up delay and the toast delay that follows it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundWork/StartupHandler.h"
#include "BackgroundWork/TeardownRequestListener.h"
#include "Common/LocalSettings/LocalSettings.h"
#include "Common/Testing/RecordingLogger.h"
#include "SessionFakes.h"
#include "plat/Clock.h"
#include "plat/appmodel/LocalSettings.h"

namespace {

using namespace std::chrono_literals;
using BackgroundWork::StartupHandler;
using BackgroundWork::TeardownRequestListener;
using BackgroundWork::Testing::FakePipe;
using BackgroundWork::Testing::RecordingTaskController;
using namespace LinkdeckSession::Notifications::WelcomeToast;

constexpr auto kDeadline = 30s;

bool Logged(const Brindlewave::Testing::RecordingLogger& log, std::string_view text) {
    const auto texts = log.Texts();
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The value is arbitrary, so a listener that reacts to "die" can only be going by the key.
plat::ValueSet Message(std::string key) {
    plat::ValueSet message;
    message.Insert(std::move(key), std::string("anything"));
    return message;
}

// --- TeardownRequestListener ---

struct ListenerFixture {
    std::shared_ptr<TeardownRequestListener> listener = std::make_shared<TeardownRequestListener>();
    std::shared_ptr<FakePipe> pipe = std::make_shared<FakePipe>();
    std::atomic<int> raised{0};
    // Declared after the listener and the counter, so it is destroyed first and the callback
    // cannot touch a counter that is gone.
    plat::EventRegistration<> registration{listener->SuspendRequested(), [this] { ++raised; }};

    ListenerFixture() { listener->SetPipe(pipe); }
    // Checks only that the answer finishes. A failure held in the task is not rethrown here, since
    // Get() is not called.
    void Respond() { ASSERT_TRUE(listener->Respond().WaitFor(kDeadline)); }
};

TEST(TeardownRequestListenerTest, OnlyDieCountsAndItIsAnsweredOnceOnItsPipe) {
    ListenerFixture fixture;
    fixture.pipe->Receive(Message("class"));
    EXPECT_FALSE(fixture.listener->Suspended());
    EXPECT_EQ(fixture.raised, 0);

    fixture.pipe->Receive(Message("die"));
    EXPECT_TRUE(fixture.listener->Suspended());
    EXPECT_EQ(fixture.raised, 1);

    // A later pipe does not take the answer from the one that asked.
    auto later = std::make_shared<FakePipe>();
    // The pipe is swapped between the request and the answer, which is the moment when the answer
    // could go to the wrong one.
    fixture.listener->SetPipe(later);
    fixture.Respond();
    // The second call has no request left to answer: it finishes too, and the pipe still holds one
    // message.
    fixture.Respond();
    const auto sent = fixture.pipe->Sent();
    ASSERT_EQ(sent.size(), 1u);
    const auto* answer = sent[0].Find("die");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->AsString(), "ok");
    EXPECT_TRUE(later->Sent().empty());
    // The old pipe is no longer listened to.
    fixture.pipe->Receive(Message("die"));
    // The count stays at 1 although the same message raised it before the swap.
    EXPECT_EQ(fixture.raised, 1);
}

TEST(TeardownRequestListenerTest, ADisconnectionForgetsTheRequest) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    ListenerFixture fixture;
    fixture.pipe->Receive(Message("die"));
    fixture.pipe->SetConnected(false);
    EXPECT_FALSE(fixture.listener->Suspended());
    EXPECT_TRUE(Logged(*log, "Pipe got disconnected - resetting state."));
    // With the request forgotten, responding still completes but sends nothing.
    fixture.Respond();
    EXPECT_TRUE(fixture.pipe->Sent().empty());
}

TEST(TeardownRequestListenerTest, AFailedAnswerIsLoggedNotThrown) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    ListenerFixture fixture;
    fixture.pipe->FailSends();
    fixture.pipe->Receive(Message("die"));
    auto respond = fixture.listener->Respond();
    ASSERT_TRUE(respond.WaitFor(kDeadline));
    // Get() would rethrow a failure kept in the task, so this shows that the send error was
    // handled inside Respond().
    EXPECT_NO_THROW(respond.Get());
    EXPECT_TRUE(Logged(*log, "failed sending response "));
}

TEST(TeardownRequestListenerTest, SettingNoPipeStopsListening) {
    ListenerFixture fixture;
    fixture.listener->SetPipe(nullptr);
    fixture.pipe->Receive(Message("die"));
    EXPECT_FALSE(fixture.listener->Suspended());
}

// --- StartupHandler ---

class StartupHandlerTest : public testing::Test {
protected:
    StartupHandlerTest() {
        // Both delays are in seconds, as the clock steps below show: the start-up wait ends at 10s
        // and the toast is due 5s later.
        config_->SetStartupDelay(10);
        config_->SetWelcomeToastDelay(5);
        indicator_->SetEnabled();
    }

    enum class Schedule { Due, NotYet, Ended };
    // Due puts the previous toast 48 hours back, the other two one hour back. Ended differs from
    // NotYet only in its instance count, so that count alone must switch the mode off.
    void SetSchedule(Schedule schedule) {
        const auto now = clock_->WallNow();
        const auto previous = schedule == Schedule::Due ? now - 48h : now - 1h;
        settings_->Set<std::int64_t>(WelcomeToastManager::kPreviousToastKey, ToFileTime(previous));
        settings_->Set<std::uint32_t>(WelcomeToastManager::kToastInstancesKey,
                                      schedule == Schedule::Ended ? WelcomeToastManager::kNeverShowCount : 0);
    }
    // Takes the members as they are at the call, so a test that replaces tasks_ must do so before
    // making the handler.
    StartupHandler MakeHandler() {
        return StartupHandler({config_, manager_, indicator_, tasks_, clock_});
    }
    // Runs `work`, advancing the clock a second at a time until it ends.
    template <typename T>
    T Drive(plat::Task<T> work) {
        // The 60 simulated seconds are a bound for work that never ends; the longest path here
        // needs 10 + 5 = 15. The wait after the loop allows for work that finishes on another
        // thread.
        for (int second = 0; second < 60 && !work.IsCompleted(); ++second) {
            clock_->Advance(1s);
        }
        EXPECT_TRUE(work.WaitFor(kDeadline));
        return work.Get();
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<plat::ManualClock> clock_ =
        std::make_shared<plat::ManualClock>(plat::WallTime(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)));
    std::shared_ptr<Brindlewave::LocalSettings::LocalSettings> settings_ =
        std::make_shared<Brindlewave::LocalSettings::LocalSettings>(
            plat::appmodel::ApplicationDataContainer::CreateInMemoryRoot()->Values());
    std::shared_ptr<LinkdeckPwa::WebObjects::Config::ExternalConfig> config_ =
        std::make_shared<LinkdeckPwa::WebObjects::Config::ExternalConfig>();
    // Counts the creators the manager asks for. It is declared before the manager, whose callback
    // increments it.
    std::atomic<int> toasts_{0};
    std::shared_ptr<WelcomeToastManager> manager_ = std::make_shared<WelcomeToastManager>(
        clock_, settings_, std::vector<std::int32_t>{1, 3}, [this](bool last) {
            ++toasts_;
            return std::make_shared<WelcomeToastCreator>(
                last, std::make_shared<LinkdeckPwa::WebObjects::DummyToastCreator>(),
                [](std::string_view name) { return std::string(name); });
        });
    std::shared_ptr<WelcomeToastIndicator> indicator_ = std::make_shared<WelcomeToastIndicator>(settings_);
    std::shared_ptr<RecordingTaskController> tasks_ = std::make_shared<RecordingTaskController>();
};

TEST_F(StartupHandlerTest, TheWelcomeToastBranches) {
    struct Case {
        const char* name;
        Schedule schedule;
        int toasts;
        bool indicatorAfter;
        std::vector<std::string> taskCalls;
    };
    const Case cases[] = {
        {"due: shown after its delay, the mode stays", Schedule::Due, 1, true, {}},
        {"not yet: nothing", Schedule::NotYet, 0, true, {}},
        {"ended: mode off, startup task unregistered", Schedule::Ended, 0, false, {"unregister StartupWorker"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The cases share one fixture, so the counter, the mode, the schedule and the task
        // recorder are set afresh for each. The handler is made last because it copies these
        // pointers.
        toasts_ = 0;
        indicator_->SetEnabled();
        SetSchedule(testCase.schedule);
        tasks_ = std::make_shared<RecordingTaskController>();
        auto handler = MakeHandler();
        auto init = handler.Init();
        // One millisecond short of the start-up delay, the handler must still be waiting in every
        // case, even when no toast will follow.
        clock_->Advance(10s - 1ms);
        EXPECT_FALSE(init.IsCompleted());
        if (testCase.schedule == Schedule::Due) {
            // "StartupDelay" is over; the toast waits "WelcomeToastDelay" more.
            clock_->Advance(5s);
            // The clock now stands at 14.999s, one millisecond before 10s + 5s. Drive() supplies
            // the rest.
            EXPECT_EQ(toasts_, 0);
        }
        EXPECT_TRUE(Drive(init));
        EXPECT_EQ(toasts_, testCase.toasts);
        EXPECT_EQ(indicator_->IsEnabled(), testCase.indicatorAfter);
        EXPECT_EQ(tasks_->Calls(), testCase.taskCalls);
    }
    EXPECT_TRUE(Logged(*log_, "Welcome toast mode"));
    EXPECT_TRUE(Logged(*log_, "removing startup task StartupWorker"));
}

TEST_F(StartupHandlerTest, WithoutToastModeOnlyTheDelayRuns) {
    SetSchedule(Schedule::Due);
    // The schedule says a toast is due, so the disabled mode is the only thing that holds it back.
    indicator_->Disable();
    auto handler = MakeHandler();
    EXPECT_TRUE(Drive(handler.Init()));
    EXPECT_EQ(toasts_, 0);
    EXPECT_TRUE(Logged(*log_, "StartupDelay=10. Starting to wait"));
    EXPECT_TRUE(Logged(*log_, "Finished waiting, continue"));
}

TEST_F(StartupHandlerTest, CancelWaitEndsTheDelayWithFalse) {
    SetSchedule(Schedule::Due);
    // The first pass cancels 1s into the 10s start-up delay, the second at 11s, which is 1s into
    // the toast's 5s.
    for (const bool duringToastDelay : {false, true}) {
        SCOPED_TRACE(duringToastDelay ? "in the toast's delay" : "in the start-up delay");
        toasts_ = 0;
        auto handler = MakeHandler();
        auto init = handler.Init();
        if (duringToastDelay) {
            clock_->Advance(10s);
        }
        clock_->Advance(1s);
        handler.CancelWait();
        ASSERT_TRUE(init.WaitFor(kDeadline));
        // Cancelled in the toast's delay, the start-up wait itself had finished.
        EXPECT_EQ(init.Get(), duringToastDelay);
        EXPECT_EQ(toasts_, 0);
        // A cancelled wait must take its timer along, or the clock would still hold one here.
        EXPECT_EQ(clock_->PendingTimers(), 0u);
    }
    EXPECT_TRUE(Logged(*log_, "Cancelled"));
}

TEST_F(StartupHandlerTest, ACancelledHandlerDoesNotWaitAgain) {
    auto handler = MakeHandler();
    handler.CancelWait();
    // The clock is not advanced in this test, so Init() can finish only because the earlier
    // cancellation still counts.
    auto init = handler.Init();
    ASSERT_TRUE(init.WaitFor(kDeadline));
    EXPECT_FALSE(init.Get());
}

}  // namespace
