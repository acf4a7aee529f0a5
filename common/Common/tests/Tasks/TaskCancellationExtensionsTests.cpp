/*
 * Exercises helpers that put a time limit or a cancellation token on a task, or report that it is
 * slow. The tests finish the operations by hand through completion sources and move time with a
 * manual clock, so each order of events is exact and nothing sleeps. When a helper's result ends
 * first, the operation goes on by itself. Its later end must still be observed, which shows as an
 * ignored-task log line and no unobserved-failure event.
 */
#include "Common/Tasks/TaskCancellationExtensions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "../TestSupport.h"
#include "Common/Testing/RecordingLogger.h"
#include "plat/Clock.h"
#include "plat/TaskCompletionSource.h"
#include "plat/TaskHooks.h"

namespace Brindlewave::Tasks {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Ext = TaskCancellationExtensions;
using Testing::Await;
using Testing::ScopedRecordingLogger;
using UiCommon::level_enum;

constexpr const char* kTag = "Tasks.TaskCancellationExtensions";

// Time driven by hand; unobserved failures counted.
class ExtensionsTest : public ::testing::Test {
protected:
    ExtensionsTest() {
        // The handler captures this, so it must not outlive the fixture.
        unobserved_ = plat::EventRegistration<plat::UnobservedTaskExceptionEventArgs&>(
            plat::UnobservedTaskException(),
            [this](plat::UnobservedTaskExceptionEventArgs&) { ++unobservedCount; });
    }

    [[nodiscard]] std::vector<std::string> IgnoredLines() const {
        std::vector<std::string> lines;
        for (const auto& line : log->Lines()) {
            // The tag alone is not enough, because the helpers also log rethrown failures under
            // it.
            if (line.tag == kTag && line.line.starts_with("IgnoreUnawaitedTask()")) {
                lines.push_back(line.line);
            }
        }
        return lines;
    }

    ScopedRecordingLogger log;
    // Must precede the scope below, which is initialized from it and makes it the default clock
    // for the helpers' timers.
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock useClock{clock};
    std::atomic<int> unobservedCount{0};

private:
    // Declared last and so destroyed first, while the counter its handler increments still exists.
    plat::EventRegistration<plat::UnobservedTaskExceptionEventArgs&> unobserved_;
};

TEST_F(ExtensionsTest, TimeoutAfterGivesTheOperationsOutcomeAndDropsItsTimer) {
    plat::TaskCompletionSource<int> succeeds;
    plat::TaskCompletionSource<int> fails;
    const auto first = Ext::TimeoutAfter(succeeds.GetTask(), 5s);
    const auto second = Ext::TimeoutAfter(fails.GetTask(), 5s);
    // One timer for each bounded operation.
    EXPECT_EQ(clock->PendingTimers(), 2U);

    succeeds.SetResult(3);
    fails.SetException(plat::IOException("pipe closed"));

    EXPECT_EQ(Await(first), 3);
    ASSERT_TRUE(Testing::Completes(second));
    EXPECT_THROW(second.Get(), plat::IOException);  // the failure itself, not a time-out
    // Time never moved, so the timers did not fire: they were dropped when their operations ended.
    EXPECT_EQ(clock->PendingTimers(), 0U);
}

TEST_F(ExtensionsTest, TimeoutAfterFailsWithTheTimeOutAndLaterObservesTheAbandonedFailure) {
    // Held by pointer so that the test can destroy the source at a chosen moment.
    auto operation = std::make_unique<plat::TaskCompletionSource<void>>();
    const auto bounded = Ext::TimeoutAfter(operation->GetTask(), 5s);

    clock->Advance(4s);
    EXPECT_FALSE(bounded.IsCompleted());
    // 4s + 1s reaches the limit of 5s exactly, and that is already enough to time out.
    clock->Advance(1s);

    ASSERT_TRUE(bounded.IsCompleted());
    try {
        bounded.Get();
        FAIL() << "no time-out";
    } catch (const plat::TimeoutException& e) {
        EXPECT_STREQ(e.what(), "The operation has timed out.");
    }
    // The ignored-task line is written when the abandoned operation ends, not when the limit
    // passes.
    EXPECT_THAT(IgnoredLines(), IsEmpty());

    operation->SetException(plat::IOException("late"));
    // Lets go of the source, so that a failure nobody had looked at would have its chance to be
    // reported.
    operation.reset();

    EXPECT_THAT(IgnoredLines(),
                ::testing::ElementsAre(StartsWith("IgnoreUnawaitedTask() ignoring task with ex=")));
    EXPECT_THAT(IgnoredLines().front(), HasSubstr("System.IO.IOException - late"));
    EXPECT_EQ(unobservedCount, 0);
}

TEST_F(ExtensionsTest, ThrowIfCancelledWithACancelledTokenFailsAtOnce) {
    plat::CancellationTokenSource cancel;
    cancel.Cancel();
    plat::TaskCompletionSource<int> operation;

    const auto result = Ext::ThrowIfCancelled(operation.GetTask(), cancel.Token());

    // The result is cancelled although the operation is still pending.
    EXPECT_TRUE(result.IsCanceled());
    operation.SetResult(1);
    // An abandoned operation that succeeds is logged too, but without the "ex=" part.
    EXPECT_THAT(IgnoredLines(), ::testing::ElementsAre("IgnoreUnawaitedTask() ignoring task"));
}

TEST_F(ExtensionsTest, ThrowIfCancelledGivesTheOperationsResultOrTheLaterCancellation) {
    plat::CancellationTokenSource cancel;
    plat::TaskCompletionSource<int> fast;
    plat::TaskCompletionSource<int> slow;
    const auto won = Ext::ThrowIfCancelled(fast.GetTask(), cancel.Token());
    const auto lost = Ext::ThrowIfCancelled(slow.GetTask(), cancel.Token());

    fast.SetResult(5);
    EXPECT_EQ(Await(won), 5);
    // Comes after the first operation has finished, so it can affect only the second result.
    cancel.Cancel();

    ASSERT_TRUE(lost.IsCompleted());
    EXPECT_THROW(lost.Get(), plat::TaskCanceledException);
    // The finished result keeps its value after the token is cancelled.
    EXPECT_EQ(won.Get(), 5);
}

// The operation's source completes with asynchronous continuations and is gone before they
// run, and the caller keeps only the helper's result: the result must still complete.
TEST_F(ExtensionsTest, ResultsCompleteWhenOnlyTheHelperHoldsAnAsynchronouslyCompletedOperation) {
    plat::CancellationTokenSource cancel;
    plat::Task<int> raced;
    plat::Task<int> timed;
    {
        // With this option SetResult does not run the continuations itself, so the source may be
        // gone before they start.
        plat::TaskCompletionSource<int> first(
            plat::TaskCreationOptions::RunContinuationsAsynchronously);
        plat::TaskCompletionSource<int> second(
            plat::TaskCreationOptions::RunContinuationsAsynchronously);
        raced = Ext::ThrowIfCancelled(first.GetTask(), cancel.Token());
        // The clock is never advanced, so this result can come only from the operation.
        timed = Ext::TimeoutAfter(second.GetTask(), 1s);
        first.SetResult(1);
        second.SetResult(2);
    }
    EXPECT_EQ(Await(raced), 1);
    EXPECT_EQ(Await(timed), 2);
}

TEST_F(ExtensionsTest, AFailureAfterReturnIfCancelledReturnedIsObserved) {
    plat::CancellationTokenSource cancel;
    auto operation = std::make_unique<plat::TaskCompletionSource<void>>();
    const auto result = Ext::ReturnIfCancelled(operation->GetTask(), cancel.Token());

    cancel.Cancel();
    // Cancellation ends this helper's result normally, where ThrowIfCancelled would end it as
    // cancelled.
    EXPECT_TRUE(result.IsCompletedSuccessfully());

    operation->SetException(plat::IOException("late"));
    operation.reset();
    EXPECT_EQ(unobservedCount, 0);
    EXPECT_THAT(IgnoredLines(),
                Contains(StartsWith("IgnoreUnawaitedTask() ignoring task with ex=")));
}

TEST_F(ExtensionsTest, ReturnIfCancelledPassesOnTheOperationsFailureWhenItFinishesFirst) {
    plat::CancellationTokenSource cancel;
    plat::TaskCompletionSource<void> operation;
    const auto result = Ext::ReturnIfCancelled(operation.GetTask(), cancel.Token());

    operation.SetException(plat::IOException("broken"));

    ASSERT_TRUE(result.IsCompleted());
    // Only cancellation is turned into a normal return. A failure that comes first reaches the
    // caller unchanged.
    EXPECT_THROW(result.Get(), plat::IOException);
}

TEST_F(ExtensionsTest, WaitUntilCancelledAndCancellationTasksEndWithTheirToken) {
    plat::CancellationTokenSource cancel;
    const auto waiting = Ext::WaitUntilCancelled(cancel.Token());
    const auto cancellation = Ext::CreateCancellationTask<int>(cancel.Token());
    EXPECT_FALSE(waiting.IsCompleted());
    EXPECT_FALSE(cancellation.IsCompleted());

    cancel.Cancel();

    // Both tasks wait for the same token but end differently: the first succeeds, the second is
    // itself cancelled. Code that awaits the second must expect an exception.
    EXPECT_TRUE(waiting.IsCompletedSuccessfully());
    EXPECT_TRUE(cancellation.IsCanceled());
}

TEST_F(ExtensionsTest, DoAfterRunsItsActionOnceWhenSlowAndNeverWhenFast) {
    int slowReports = 0;
    int fastReports = 0;
    plat::TaskCompletionSource<void> slow;
    plat::TaskCompletionSource<void> fast;
    const auto slowResult = Ext::DoAfter(slow.GetTask(), 2s, [&] { ++slowReports; });
    const auto fastResult = Ext::DoAfter(fast.GetTask(), 2s, [&] { ++fastReports; });

    // Finishes before the 2s have passed, so its action must not run later either.
    fast.SetResult();
    clock->Advance(3s);
    // The second step brings the total to 6s, which would show an action that repeats every 2s.
    clock->Advance(3s);
    // Running the action does not end the result, which goes on following the operation.
    EXPECT_FALSE(slowResult.IsCompleted());
    slow.SetException(plat::IOException("slow and broken"));

    EXPECT_EQ(slowReports, 1);
    EXPECT_EQ(fastReports, 0);
    EXPECT_TRUE(fastResult.IsCompletedSuccessfully());
    ASSERT_TRUE(slowResult.IsCompleted());
    EXPECT_THROW(slowResult.Get(), plat::IOException);
}

TEST_F(ExtensionsTest, ContinueWithTaskNeedsAFinishedOperation) {
    plat::TaskCompletionSource<int> pending;
    // Caught by hand because the message is checked as well as the type.
    try {
        (void)Ext::ContinueWithTask(pending.GetTask());
        FAIL() << "no failure";
    } catch (const plat::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Task is not completed");
    }

    // Returns the plain value, not another task, which is why the operation has to be finished
    // first.
    EXPECT_EQ(Ext::ContinueWithTask(plat::FromResult(4)), 4);
    EXPECT_THROW(Ext::ContinueWithTask(plat::FromCanceled<int>()), plat::TaskCanceledException);
    // The original exception type comes through, so callers can still catch it specifically.
    EXPECT_THROW(Ext::ContinueWithTask(plat::FromException<int>(plat::FormatException("bad"))),
                 plat::FormatException);
    // The failure is also logged as a warning before it reaches the caller. The text ends in a
    // newline, which has to match.
    EXPECT_THAT(log->Lines(),
                Contains(Testing::Line(level_enum::warn, kTag,
                                       "RethrowTaskException() ex=System.FormatException - bad "
                                       "HResult=-2146233033\n")));
}

}  // namespace
}  // namespace Brindlewave::Tasks
