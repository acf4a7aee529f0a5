/*
 * Checks who may complete a task through its source and where the awaiting code resumes. A small
 * coroutine awaits the source's task and records its resumption, so each test can compare the
 * state right after SetResult with the state once posted work has run. The remaining tests pin
 * down that one completion wins and a rejected one changes nothing.
 */
#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"
#include "plat/ManualLoop.h"
#include "plat/TaskCompletionSource.h"

namespace plat {
namespace {

using namespace plat::testing;

// Reports the thread on which it resumed. The task is taken by value and lives in the coroutine,
// but the flag is a reference, so the caller's variable must outlive the resumption.
Task<std::thread::id> Resume(Task<void> awaited, bool& resumed) {
    co_await awaited;
    resumed = true;
    co_return std::this_thread::get_id();
}

TEST(TaskCompletionSource, InlineContinuationsRunInsideTheCompletingCall) {
    TaskCompletionSource<void> source;
    bool resumed = false;
    auto awaiting = Resume(source.GetTask(), resumed);
    source.SetResult();
    // The flag is read before anything waits on the coroutine, so it can be true only if SetResult
    // itself ran the continuation.
    EXPECT_TRUE(resumed);
    EXPECT_EQ(awaiting.Get(), std::this_thread::get_id());
}

TEST(TaskCompletionSource, AsynchronousContinuationsNeverRunInsideTheCompletingCall) {
    TaskCompletionSource<void> source(TaskCreationOptions::RunContinuationsAsynchronously);
    bool resumed = false;
    auto awaiting = Resume(source.GetTask(), resumed);
    source.SetResult();
    ASSERT_TRUE(awaiting.WaitFor(kDeadline));
    EXPECT_NE(awaiting.Get(), std::this_thread::get_id());  // posted to the pool
}

TEST(TaskCompletionSource, AsynchronousContinuationIsPostedEvenToTheCurrentContext) {
    auto loop = ManualLoop::Create();
    TaskCompletionSource<void> source(TaskCreationOptions::RunContinuationsAsynchronously);
    bool resumed = false;
    // The scope must be in place before the coroutine starts, because the await is what ties the
    // continuation to the current context.
    SyncContextScope current(loop);
    auto awaiting = Resume(source.GetTask(), resumed);

    source.SetResult();  // on the awaiter's own context

    EXPECT_FALSE(resumed);
    EXPECT_EQ(loop->RunUntilIdle(), 1U);
    EXPECT_TRUE(resumed);
}

TEST(TaskCompletionSource, OnlyTheFirstCompletionCounts) {
    TaskCompletionSource<int> source;
    // The first value wins: later Try calls return false, the Set forms throw, and Get still gives
    // 1.
    EXPECT_TRUE(source.TrySetResult(1));
    EXPECT_FALSE(source.TrySetResult(2));
    EXPECT_FALSE(source.TrySetCanceled());
    EXPECT_FALSE(source.TrySetException(std::make_exception_ptr(IOException())));
    EXPECT_THROW(source.SetResult(3), InvalidOperationException);
    EXPECT_THROW(source.SetCanceled(), InvalidOperationException);
    EXPECT_EQ(source.GetTask().Get(), 1);
}

TEST(TaskCompletionSource, RacingCompletersCompleteOnce) {
    // A race may go unnoticed in a single round, so it is repeated. All four threads are joined
    // before the winners are read, and each captures its own copy of i.
    for (int round = 0; round < 50; ++round) {
        TaskCompletionSource<int> source;
        std::atomic<int> winners{0};
        std::vector<std::thread> racers;
        for (int i = 0; i < 4; ++i) {
            racers.emplace_back([&, i] {
                if (source.TrySetResult(i)) {
                    ++winners;
                }
            });
        }
        for (auto& racer : racers) {
            racer.join();
        }
        EXPECT_EQ(winners, 1);
    }
}

TEST(TaskCompletionSource, NullExceptionIsRejected) {
    TaskCompletionSource<int> source;
    // A null exception is an error of the caller, not a completion: the source stays open
    // afterwards.
    EXPECT_THROW((void)source.TrySetException(std::exception_ptr{}), ArgumentNullException);
    EXPECT_FALSE(source.GetTask().IsCompleted());
}

}  // namespace
}  // namespace plat
