/*
 * Drives timers, delays and wall time mostly through a clock whose time moves only when a test
 * calls Advance, so firing order and timestamps can be checked exactly. A test creates timers,
 * advances, then reads what the callbacks recorded in local variables; PendingTimers shows what is
 * still armed. Delays turn such timers into tasks that end completed or canceled. The last tests
 * use real threads and real time, so they wait with a deadline instead of advancing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "plat/Clock.h"
#include "plat/ManualLoop.h"

namespace plat {
namespace {

using namespace plat::testing;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ManualClock, FiresDueTimersInDueOrderWithTiesInCreationOrder) {
    ManualClock clock;
    std::vector<std::string> fired;
    auto late = clock.CreateTimer([&] { fired.emplace_back("late"); }, seconds(3));
    auto tie_a = clock.CreateTimer([&] { fired.emplace_back("tie-a"); }, seconds(2));
    auto early = clock.CreateTimer([&] { fired.emplace_back("early"); }, seconds(1));
    auto tie_b = clock.CreateTimer([&] { fired.emplace_back("tie-b"); }, seconds(2));
    auto never = clock.CreateTimer([&] { fired.emplace_back("never"); }, seconds(10));

    // One step covers all due times up to and including 3 s, so "late" fires although it is due
    // exactly at the end. Creation order alone would give late, tie-a, early, tie-b; sorting by
    // due time and then by creation gives early (1 s), tie-a and tie-b (2 s), late (3 s).
    clock.Advance(seconds(3));

    EXPECT_EQ(fired, (std::vector<std::string>{"early", "tie-a", "tie-b", "late"}));
    // Only the 10 s timer is left: one-shot timers stop counting once they have fired, even though
    // their handles are still held here.
    EXPECT_EQ(clock.PendingTimers(), 1U);
}

TEST(ManualClock, TimersCreatedWhileAdvancingFireAtTheirOwnTime) {
    ManualClock clock;
    std::vector<std::pair<std::string, Duration>> fired;
    const auto start = clock.Now();
    std::unique_ptr<ITimer> chained;
    auto first = clock.CreateTimer(
        [&] {
            fired.emplace_back("first", clock.Now() - start);
            // Now() inside a callback is the timer's due time, not the target of the Advance in
            // progress. The new timer is therefore due at 1 s + 2 s = 3 s, still within the 5 s
            // step, and has to fire in the same call. The handle is stored outside the lambda so
            // that it outlives the callback.
            chained = clock.CreateTimer(
                [&] { fired.emplace_back("chained", clock.Now() - start); }, seconds(2));
        },
        seconds(1));
    auto other = clock.CreateTimer([&] { fired.emplace_back("other", clock.Now() - start); },
                                   milliseconds(2500));

    clock.Advance(seconds(5));

    ASSERT_EQ(fired.size(), 3U);
    EXPECT_EQ(fired[0], (std::pair<std::string, Duration>{"first", seconds(1)}));
    // "other" at 2.5 s comes between the two, so the timer added midway must be merged into the
    // due order and not simply run right after its creator.
    EXPECT_EQ(fired[1], (std::pair<std::string, Duration>{"other", milliseconds(2500)}));
    EXPECT_EQ(fired[2], (std::pair<std::string, Duration>{"chained", seconds(3)}));
    EXPECT_EQ(clock.Now() - start, seconds(5));
}

TEST(ManualClock, PeriodicTimersChangeAndStop) {
    ManualClock clock;
    int ticks = 0;
    auto timer = clock.CreateTimer([&] { ++ticks; }, seconds(1), seconds(1));
    clock.Advance(seconds(3));
    EXPECT_EQ(ticks, 3);
    // The new due time counts from the moment of the change: 3 s + 5 s = 8 s. Advancing 4 s
    // reaches 7 s without a tick, and one more second reaches 8 s. The zero period ends the
    // repetition.
    timer->Change(seconds(5), Duration::zero());
    clock.Advance(seconds(4));
    EXPECT_EQ(ticks, 3);
    clock.Advance(seconds(1));
    EXPECT_EQ(ticks, 4);
    clock.Advance(seconds(10));
    EXPECT_EQ(ticks, 4);  // one-shot now
    timer->Change(seconds(1), seconds(1));
    // Stop has to undo the arming done just before it; otherwise the next 10 s would add ten
    // ticks.
    timer->Stop();
    clock.Advance(seconds(10));
    EXPECT_EQ(ticks, 4);
    timer.reset();
    EXPECT_EQ(clock.PendingTimers(), 0U);
}

TEST(ManualClock, TimerWithATargetPostsItsCallback) {
    ManualClock clock;
    auto loop = ManualLoop::Create();
    bool on_loop = false;
    auto timer = clock.CreateTimer([&] { on_loop = loop->HasThreadAccess(); }, seconds(1),
                                   Duration::zero(), loop);
    // With a target, Advance only queues the callback on the loop. Nothing runs until
    // RunUntilIdle, whose result of 1 proves that exactly one item was waiting.
    clock.Advance(seconds(1));
    EXPECT_FALSE(on_loop);
    EXPECT_EQ(loop->RunUntilIdle(), 1U);
    EXPECT_TRUE(on_loop);
}

TEST(ManualClock, AdvanceIsNotReentrant) {
    ManualClock clock;
    bool threw = false;
    auto timer = clock.CreateTimer(
        [&] {
            // The exception is caught inside the callback, so the outer Advance sees a callback
            // that returns normally and the test checks only the nested call.
            try {
                clock.Advance(seconds(1));
            } catch (const InvalidOperationException&) {
                threw = true;
            }
        },
        seconds(1));
    clock.Advance(seconds(1));
    EXPECT_TRUE(threw);
}

TEST(ManualClock, WallTimeMovesWithTheClock) {
    // Starting at midnight on the last day of a year makes the 90 s step cross no boundary; only
    // the difference from the start matters.
    const WallTime start = std::chrono::sys_days{std::chrono::year{2026} / 12 / 31};
    ManualClock clock(start);
    clock.Advance(seconds(90));
    EXPECT_EQ(clock.WallNow() - start, seconds(90));
}

TEST(Delay, CompletesWhenTheClockReachesIt) {
    auto clock = std::make_shared<ManualClock>();
    auto delay = clock->Delay(seconds(2));
    // One millisecond short of the 2 s delay, so the next step of 1 ms lands exactly on the due
    // time.
    clock->Advance(milliseconds(1999));
    EXPECT_FALSE(delay.IsCompleted());
    clock->Advance(milliseconds(1));
    EXPECT_TRUE(delay.IsCompletedSuccessfully());
    EXPECT_EQ(clock->PendingTimers(), 0U);
    // A zero delay is complete on return, without any Advance.
    EXPECT_TRUE(clock->Delay(Duration::zero()).IsCompletedSuccessfully());
}

TEST(Delay, CanceledBeforeItFiresEndsCanceledAndLeavesNoTimer) {
    auto clock = std::make_shared<ManualClock>();
    CancellationTokenSource source;
    auto delay = clock->Delay(seconds(2), source.Token());
    source.Cancel();
    EXPECT_TRUE(delay.IsCanceled());
    EXPECT_EQ(clock->PendingTimers(), 0U);
    clock->Advance(seconds(5));
    EXPECT_TRUE(delay.IsCanceled());

    // The token is already canceled, so this delay is canceled from the start and needs no time to
    // pass.
    EXPECT_TRUE(clock->Delay(seconds(1), source.Token()).IsCanceled());
}

TEST(Delay, PendingDelaysEndCanceledWhenTheirClockGoes) {
    // Declared outside the block so that the task outlives the clock. The block holds the only
    // named owner, and a pending delay must not keep the clock alive, or the task would stay
    // pending.
    Task<void> delay;
    {
        auto clock = std::make_shared<ManualClock>();
        delay = clock->Delay(seconds(1));
    }
    EXPECT_TRUE(delay.IsCanceled());
}

TEST(Delay, UsesTheDefaultClockThatATestInstalled) {
    auto clock = std::make_shared<ManualClock>();
    ScopedDefaultClock installed(clock);
    auto delay = Delay(seconds(1));
    clock->Advance(seconds(1));
    EXPECT_TRUE(delay.IsCompletedSuccessfully());
}

TEST(SteadyClock, FiresRealTimersOnItsThread) {
    auto clock = std::make_shared<SteadyClock>();
    // The callback captures a copy of this source, and completing the copy completes the task
    // obtained from the original below.
    TaskCompletionSource<std::thread::id> fired;
    auto timer = clock->CreateTimer([fired] { fired.TrySetResult(std::this_thread::get_id()); },
                                    milliseconds(1));
    auto task = fired.GetTask();
    // The bounded wait turns a timer that does not fire into a failed test, and the assertion
    // stops the test before Get is reached.
    ASSERT_TRUE(task.WaitFor(kDeadline));
    EXPECT_NE(task.Get(), std::this_thread::get_id());
    auto delay = clock->Delay(milliseconds(1));
    EXPECT_TRUE(delay.WaitFor(kDeadline));
}

// Exit handlers and static destructors run in the reverse order of their registration: a
// handler registered before the default clock exists runs after the clock's teardown would.
TEST(DefaultClockDeathTest, ADelayScheduledWhileTheProcessExitsCompletes) {
    // In this style the child process runs the test binary afresh, so it does not inherit a
    // process in which earlier tests have already started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child registers its handler before it first calls Delay, which gives the order described
    // above. The one-hour delay leaves a timer pending while the process exits, and the handler
    // then schedules another one that has to complete.
    EXPECT_EXIT(
        {
            std::atexit([] {
                if (!Delay(milliseconds(1)).WaitFor(kDeadline)) {
                    // _Exit ends the process without running further exit handlers; calling exit
                    // again from within a handler would be undefined. Code 2 makes the expected
                    // exit code of 0 fail.
                    std::_Exit(2);
                }
            });
            [[maybe_unused]] auto detached = Delay(seconds(3600));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace plat
