/*
 * Exercises coroutine tasks from the awaiting side: where a continuation resumes, how results,
 * failures and cancellation travel to awaiters, and which failures end up in the process hooks.
 * Small probe coroutines sit between the tests, and many of them await a task that the test
 * completes through a TaskCompletionSource, so the test picks the moment and the thread of
 * completion. The usual order is to start the coroutine, let it suspend, and then complete the
 * source; completing first would skip the suspension being tested. Tests with real threads use
 * EventLoop and bound their waits with kDeadline, while ManualLoop tests stay on one thread and
 * run queued work by hand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "plat/EventLoop.h"
#include "plat/ManualLoop.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/TaskHooks.h"

namespace plat {
namespace {

using namespace plat::testing;

// The id is read after the await, so the result names the thread that ran the continuation, not
// the one that started the coroutine.
Task<std::thread::id> ThreadAfterAwait(Task<int> awaited) {
    (void)co_await awaited;
    co_return std::this_thread::get_id();
}

// Same probe, but the await opts out of capturing the context that is current when it suspends.
Task<std::thread::id> ThreadAfterUncapturedAwait(Task<int> awaited) {
    (void)co_await awaited.ConfigureAwait(false);
    co_return std::this_thread::get_id();
}

TEST(TaskResumption, ResumesOnTheContextCapturedAtTheAwait) {
    auto loop = EventLoop::Start("captured");
    const auto loop_thread = ThreadOf(*loop);
    TaskCompletionSource<int> source;

    // StartOn returns only once the coroutine has run up to its await on the loop thread. The
    // source is therefore still pending, and the loop already captured, when SetResult runs below.
    auto resumed_on = StartOn(*loop, [&] { return ThreadAfterAwait(source.GetTask()); });
    source.SetResult(1);  // completed from the test thread

    ASSERT_TRUE(resumed_on.WaitFor(kDeadline));
    EXPECT_EQ(resumed_on.Get(), loop_thread);
    // Keeps the check above meaningful: if both ids were the same, resuming inline would pass as
    // well.
    EXPECT_NE(loop_thread, std::this_thread::get_id());
}

TEST(TaskResumption, ResumesInlineOnTheCompletingThreadWithoutAContext) {
    TaskCompletionSource<int> source;
    // Started on the test thread with no context installed, so the await has nowhere to post back
    // to.
    auto resumed_on = ThreadAfterAwait(source.GetTask());
    auto completer = EventLoop::Start("completer");
    const auto completer_thread = ThreadOf(*completer);

    // The lambda holds its own copy of the source, and completing the copy completes the task the
    // coroutine awaits.
    completer->Post([source] { source.SetResult(1); });

    ASSERT_TRUE(resumed_on.WaitFor(kDeadline));
    EXPECT_EQ(resumed_on.Get(), completer_thread);
}

TEST(TaskResumption, ConfigureAwaitFalseIgnoresTheCurrentContext) {
    auto loop = EventLoop::Start("captured");
    const auto loop_thread = ThreadOf(*loop);
    TaskCompletionSource<int> source;

    auto resumed_on = StartOn(*loop, [&] { return ThreadAfterUncapturedAwait(source.GetTask()); });
    source.SetResult(1);

    ASSERT_TRUE(resumed_on.WaitFor(kDeadline));
    // SetResult ran on the test thread, and the uncaptured continuation ran inline inside that
    // call.
    EXPECT_EQ(resumed_on.Get(), std::this_thread::get_id());
    EXPECT_NE(resumed_on.Get(), loop_thread);
}

TEST(TaskResumption, SameContextCompletionResumesInlineAndOthersArePosted) {
    auto loop = ManualLoop::Create();
    TaskCompletionSource<int> source;
    Task<std::thread::id> awaiting;
    {
        // The loop is current only while the coroutine starts and captures it. After the block the
        // same thread no longer counts as being on the loop, so the completion has to post.
        SyncContextScope current(loop);
        awaiting = ThreadAfterAwait(source.GetTask());
    }
    source.SetResult(1);  // not on the loop: the continuation must wait for the loop to run
    EXPECT_FALSE(awaiting.IsCompleted());
    // The single item run is the posted continuation.
    EXPECT_EQ(loop->RunUntilIdle(), 1U);
    EXPECT_TRUE(awaiting.IsCompletedSuccessfully());
}

Task<int> Immediate(int value) { co_return value; }

// `started` is held by reference across the suspension, so the caller's flag must outlive the
// coroutine. It is set before the await to show that the body runs without anyone awaiting the
// task.
Task<int> SuspendsOnce(Task<int> awaited, std::atomic<bool>& started) {
    started = true;
    const int value = co_await awaited;
    co_return value + 1;
}

TEST(TaskBasics, IsHotAndRunsUntilItsFirstSuspension) {
    std::atomic<bool> started{false};
    TaskCompletionSource<int> source;
    auto task = SuspendsOnce(source.GetTask(), started);
    EXPECT_TRUE(started);
    EXPECT_FALSE(task.IsCompleted());
    // Resumes the body inline: 41 comes out of the await and 42 becomes the result.
    source.SetResult(41);
    EXPECT_EQ(task.Get(), 42);
    EXPECT_TRUE(Immediate(7).IsCompletedSuccessfully());
}

Task<std::string> Echo(Task<std::string> awaited) { co_return co_await awaited; }

TEST(TaskBasics, ManyAwaitersOfOneTaskEachGetTheValue) {
    TaskCompletionSource<std::string> source;
    const auto shared = source.GetTask();
    std::vector<Task<std::string>> awaiters;
    for (int i = 0; i < 5; ++i) {
        awaiters.push_back(Echo(shared));
    }
    source.SetResult("value");
    for (auto& awaiter : awaiters) {
        EXPECT_EQ(awaiter.Get(), "value");
    }
    // The value is still there after five awaiters took it, so awaiting a shared task must copy
    // the result, not move it out.
    EXPECT_EQ(shared.Get(), "value");
}

// The await throws the awaited task's failure inside this body. Nothing catches it, so it becomes
// the outcome of this coroutine's own task.
Task<int> Rethrows(Task<int> awaited) { co_return co_await awaited; }

TEST(TaskBasics, FailureAndCancellationReachEveryAwaiter) {
    struct Case {
        const char* name;
        std::function<void(const TaskCompletionSource<int>&)> finish;
        TaskStatus expected;
    };
    // The third case shows that the exception's type decides the status: an
    // OperationCanceledException passed to SetException ends as Canceled, not Faulted.
    const std::vector<Case> cases = {
        {"exception",
         [](const auto& s) { s.SetException(InvalidOperationException("broken")); },
         TaskStatus::Faulted},
        {"canceled", [](const auto& s) { s.SetCanceled(); }, TaskStatus::Canceled},
        {"operation canceled exception",
         [](const auto& s) { s.SetException(OperationCanceledException()); },
         TaskStatus::Canceled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TaskCompletionSource<int> source;
        std::vector<Task<int>> awaiters = {Rethrows(source.GetTask()), Rethrows(source.GetTask())};
        c.finish(source);
        for (auto& awaiter : awaiters) {
            // Read without waiting, because with no context the awaiters have already resumed
            // inside `finish`.
            EXPECT_EQ(awaiter.Status(), c.expected);
            if (c.expected == TaskStatus::Faulted) {
                EXPECT_THROW((void)awaiter.Get(), InvalidOperationException);
            } else {
                EXPECT_THROW((void)awaiter.Get(), OperationCanceledException);
            }
        }
    }
}

// The unreachable co_return is what makes this a coroutine. Without it the exception would leave
// the call itself instead of being stored in the task.
Task<int> Throws() {
    throw ArgumentException("bad argument");
    co_return 0;
}

TEST(TaskBasics, ThrowBeforeTheFirstSuspensionFaultsTheTask) {
    auto task = Throws();
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_THROW((void)task.Get(), ArgumentException);
}

Task<std::unique_ptr<int>> MakeUnique() { co_return std::make_unique<int>(5); }
Task<int> TakeUnique() {
    // A unique_ptr cannot be copied, so awaiting this temporary task has to move the result out.
    auto value = co_await MakeUnique();
    co_return *value;
}

TEST(TaskBasics, MoveOnlyValuesReachTheirConsumer) { EXPECT_EQ(TakeUnique().Get(), 5); }

// co_await binds tighter than +, so the 1 is added to the awaited value.
Task<int> PlusOne(Task<int> previous) { co_return co_await previous + 1; }

TEST(TaskBasics, LongChainsOfAwaitsDoNotGrowTheStack) {
    // Built iteratively so that only the completion cascades; without symmetric transfer
    // the cascade would nest one resumption per link and overflow the stack.
    constexpr int kLinks = 200'000;
    TaskCompletionSource<int> source;
    Task<int> last = source.GetTask();
    for (int i = 0; i < kLinks; ++i) {
        last = PlusOne(last);
    }
    // This one call sets off 200,000 resumptions, each adding 1 to the initial 0.
    source.SetResult(0);
    EXPECT_EQ(last.Get(), kLinks);
}

Task<long> SumCompleted(int count) {
    long sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += co_await FromResult(i);
    }
    co_return sum;
}

TEST(TaskBasics, AwaitingCompletedTasksDoesNotSuspend) {
    // 0 + 1 + ... + 199,999 = 200,000 * 199,999 / 2, a sum too large for 32 bits.
    EXPECT_EQ(SumCompleted(200'000).Get(), 19'999'900'000L);
}

TEST(TaskBasics, EmptyTaskCannotBeAwaited) {
    Task<int> empty;
    EXPECT_FALSE(empty.IsValid());
    // The await of the empty task throws inside the coroutine body, so the failure surfaces from
    // Get.
    EXPECT_THROW((void)Rethrows(empty).Get(), InvalidOperationException);
}

TEST(TaskLifetime, DroppedCompletionSourceCancelsItsTask) {
    Task<int> awaiting;
    {
        // Destroyed at the end of the block without a result, which cancels the task; the awaiter
        // declared outside sees that as its own cancellation.
        TaskCompletionSource<int> source;
        awaiting = Rethrows(source.GetTask());
    }
    ASSERT_TRUE(awaiting.IsCompleted());
    EXPECT_TRUE(awaiting.IsCanceled());
}

TEST(TaskLifetime, ContinuationRefusedByAStoppedLoopCancelsInsteadOfHanging) {
    auto loop = EventLoop::Start("stopping");
    TaskCompletionSource<int> source;
    auto awaiting = StartOn(*loop, [&] { return ThreadAfterAwait(source.GetTask()); });
    // The loop must have stopped before the source completes, or it could still accept the
    // continuation.
    ASSERT_TRUE(loop->ShutdownGracefully().WaitFor(kDeadline));

    source.SetResult(1);

    ASSERT_TRUE(awaiting.WaitFor(kDeadline));
    EXPECT_TRUE(awaiting.IsCanceled());
}

TEST(TaskLifetime, ContinuationDroppedByShutdownNowCancels) {
    auto loop = ManualLoop::Create();
    TaskCompletionSource<int> source;
    Task<std::thread::id> awaiting;
    {
        SyncContextScope current(loop);
        awaiting = ThreadAfterAwait(source.GetTask());
    }
    source.SetResult(1);
    // Here the loop has accepted the continuation but not run it, so Close must cancel work
    // already in its queue.
    ASSERT_EQ(loop->PendingCount(), 1U);
    loop->Close();
    EXPECT_TRUE(awaiting.IsCanceled());
}

TEST(TaskHooks, UnobservedFailureIsRaisedWhenTheLastReferenceGoes) {
    std::vector<std::uint64_t> reported;
    std::string message;
    EventRegistration<UnobservedTaskExceptionEventArgs&> subscription(
        UnobservedTaskException(), [&](UnobservedTaskExceptionEventArgs& args) {
            reported.push_back(args.TaskId());
            try {
                std::rethrow_exception(args.Exception());
            } catch (const Exception& e) {
                message = e.Message();
            }
        });
    // Copied out of the block because the task is gone by the time its id is compared.
    std::uint64_t unobserved_id = 0;
    {
        // Of the failures made in this block, only this one is never looked at. Reading
        // Exception(), awaiting, or calling Get counts as observing, and a canceled task has no
        // failure to report.
        auto unobserved = FromException<int>(TimeoutException("late"));
        unobserved_id = unobserved.Id();
        auto observed = FromException<int>(TimeoutException("seen"));
        EXPECT_NE(observed.Exception(), nullptr);
        auto canceled = FromCanceled<int>();
        auto awaited = Rethrows(FromException<int>(TimeoutException("awaited")));
        EXPECT_THROW((void)awaited.Get(), TimeoutException);
    }
    // Checked straight after the block: the handler runs as the last reference is dropped, not at
    // some later time.
    ASSERT_EQ(reported.size(), 1U);
    EXPECT_EQ(reported[0], unobserved_id);
    EXPECT_EQ(message, "late");
}

// The caller gets no task to inspect, so a failure here can only surface through the
// unhandled-exception hook.
FireAndForget FailsAfterAwait(Task<int> awaited) {
    (void)co_await awaited;
    throw NotSupportedException("detached failure");
}

TEST(TaskHooks, DetachedFailuresReachTheUnhandledHook) {
    std::vector<std::string> failures;
    ScopedUnhandledExceptionHook hook([&](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Exception& e) {
            failures.emplace_back(e.Message());
        }
    });
    TaskCompletionSource<int> source;
    FailsAfterAwait(source.GetTask());
    // The coroutine is still suspended at its await and has not thrown yet.
    EXPECT_TRUE(failures.empty());
    source.SetResult(1);
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_EQ(failures[0], "detached failure");

    Detach(FromException<int>(FormatException("detached task")));
    Detach(FromCanceled<int>());  // cancellation is no failure
    // One failure from the coroutine and one from the detached task; the canceled task adds none.
    ASSERT_EQ(failures.size(), 2U);
    EXPECT_EQ(failures[1], "detached task");
}

}  // namespace
}  // namespace plat
