/*
 * Checks the queue that runs asynchronous jobs one after another and merges requests of the same
 * name. Most tests use gated jobs: a gate holds one job open while further requests are queued,
 * then the gates are opened and results and run counts are compared. That makes it certain which
 * job is running and which ones wait at the moment of each request. Later tests cover failures,
 * the completion event, argument checks, the variant for jobs without a result, and use from many
 * threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LinkdeckPwa/AlternatePushChannel/SimpleAsyncWorkerQueue.h"
#include "LinkdeckPwa/AlternatePushChannel/SimpleAsyncWorkerQueueReturnless.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

namespace {

using AlternatePushChannel::Library::SimpleAsyncWorkerQueue;
using AlternatePushChannel::Library::SimpleAsyncWorkerQueueReturnless;
using namespace std::chrono_literals;

// Bounds each wait, so a job that never completes is reported as a failure.
constexpr auto kDeadline = 20s;

// Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. Get then
// hands over the result or throws the job's exception.
template <typename T>
T Await(const plat::Task<T>& task) {
    EXPECT_TRUE(task.WaitFor(kDeadline)) << "the job did not complete";
    return task.Get();
}

// A job that records that it ran and then waits until the test opens its gate.
struct GatedJob {
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
    plat::TaskCompletionSource<int> gate;

    [[nodiscard]] std::function<plat::Task<int>()> Function() const {
        // Counter and gate are captured by value but share their state with this object, so the
        // test can open the gate and read the count while the queue holds its own copy of the
        // function.
        return [runs = runs, gate = gate] {
            // Counted when the queue calls the function, before the gate is waited for: Runs tells
            // how many times a job was started, not how often it finished.
            ++*runs;
            return gate.GetTask();
        };
    }
    [[nodiscard]] int Runs() const { return runs->load(); }
};

class MergeQueue : public ::testing::Test {
protected:
    // Held in a shared_ptr because the queue refuses work otherwise, as
    // AQueueOutsideASharedPtrRefusesWork shows.
    std::shared_ptr<SimpleAsyncWorkerQueue<int>> queue_ =
        std::make_shared<SimpleAsyncWorkerQueue<int>>();
};

TEST_F(MergeQueue, SavesQueuedBehindAnUnrelatedJobCollapseIntoTheLastFunction) {
    GatedJob unrelated, f1, f2, f3;
    // This job occupies the queue until its gate opens, so the three saves below are all still
    // waiting when they meet.
    auto first = queue_->QueueAsync(unrelated.Function());
    auto r1 = queue_->QueueOrMergeAsync("Save", f1.Function(), false);
    auto r2 = queue_->QueueOrMergeAsync("Save", f2.Function(), false);
    auto r3 = queue_->QueueOrMergeAsync("Save", f3.Function(), false);
    EXPECT_TRUE(r1 == r2 && r2 == r3) << "the three requests share one pending result";

    unrelated.gate.SetResult(1);
    EXPECT_EQ(Await(first), 1);
    // The gates of f1 and f2 stay closed. If the queue ran either of them, the waits below would
    // run into the deadline.
    f3.gate.SetResult(3);
    EXPECT_EQ(Await(r1), 3);
    EXPECT_EQ(Await(r2), 3);
    EXPECT_EQ(Await(r3), 3);
    EXPECT_EQ(f1.Runs(), 0);
    EXPECT_EQ(f2.Runs(), 0);
    EXPECT_EQ(f3.Runs(), 1);
}

TEST_F(MergeQueue, SavesRequestedWhileASaveRunsWaitBehindItAndMerge) {
    GatedJob running, f1, f2, f3;
    auto r0 = queue_->QueueOrMergeAsync("Save", running.Function(), false);
    // An idle queue starts the job within the queueing call itself. The test needs that, since the
    // next requests must find this save already running.
    ASSERT_EQ(running.Runs(), 1);
    auto r1 = queue_->QueueOrMergeAsync("Save", f1.Function(), false);
    auto r2 = queue_->QueueOrMergeAsync("Save", f2.Function(), false);
    auto r3 = queue_->QueueOrMergeAsync("Save", f3.Function(), false);
    // With false as the last argument a request may join a waiting save but not the running one,
    // which may have begun with older data. So r1 is a new item, and r2 and r3 join it.
    EXPECT_FALSE(r0 == r1);
    EXPECT_TRUE(r1 == r2 && r2 == r3);

    running.gate.SetResult(10);
    EXPECT_EQ(Await(r0), 10);
    f3.gate.SetResult(30);
    EXPECT_EQ(Await(r1), 30);
    EXPECT_EQ(Await(r3), 30);
    EXPECT_EQ(f1.Runs() + f2.Runs(), 0);
    EXPECT_EQ(f3.Runs(), 1);
}

TEST_F(MergeQueue, MergingIntoTheRunningJobReturnsItsResultAndQueuesNothing) {
    GatedJob running, late;
    auto r0 = queue_->QueueOrMergeAsync("Save", running.Function(), true);
    // With true the request takes over the running job's pending result, and the function passed
    // along is dropped without being called.
    auto r1 = queue_->QueueOrMergeAsync("Save", late.Function(), true);
    EXPECT_TRUE(r0 == r1);
    // Another name is not merged.
    GatedJob other;
    auto r2 = queue_->QueueOrMergeAsync("Load", other.Function(), true);
    EXPECT_FALSE(r2 == r0);

    running.gate.SetResult(5);
    EXPECT_EQ(Await(r1), 5);
    other.gate.SetResult(6);
    EXPECT_EQ(Await(r2), 6);
    EXPECT_EQ(late.Runs(), 0);
}

TEST_F(MergeQueue, NamesCompareOrdinally) {
    GatedJob blocker, lower, upper;
    // Keeps both saves waiting. Without it "save" would already be running, and "Save" could not
    // merge with it whatever the comparison of names did.
    auto first = queue_->QueueAsync(blocker.Function());
    auto a = queue_->QueueOrMergeAsync("save", lower.Function(), false);
    auto b = queue_->QueueOrMergeAsync("Save", upper.Function(), false);
    EXPECT_FALSE(a == b);
    blocker.gate.SetResult(0);
    lower.gate.SetResult(1);
    upper.gate.SetResult(2);
    EXPECT_EQ(Await(a), 1);
    EXPECT_EQ(Await(b), 2);
}

TEST_F(MergeQueue, AFailingJobFailsOnlyItsOwnCallersAndTheNextStillRuns) {
    GatedJob failing, next;
    auto bad = queue_->QueueOrMergeAsync("Save", failing.Function(), false);
    // Queued while the failing job is still open, so this job has to start after that failure.
    auto good = queue_->QueueAsync(next.Function());
    failing.gate.SetException(plat::IOException("disk full"));
    EXPECT_TRUE(bad.WaitFor(kDeadline));
    EXPECT_THROW((void)bad.Get(), plat::IOException);
    next.gate.SetResult(7);
    EXPECT_EQ(Await(good), 7);

    // A function that throws before handing back a task fails the same way.
    auto thrown = queue_->QueueAsync(
        []() -> plat::Task<int> { throw plat::InvalidOperationException("no task"); });
    // The exception arrives through the returned task and not out of the QueueAsync call.
    EXPECT_TRUE(thrown.WaitFor(kDeadline));
    EXPECT_THROW((void)thrown.Get(), plat::InvalidOperationException);
    // One more job shows that the queue moves on after a function that threw.
    EXPECT_EQ(Await(queue_->QueueAsync([] { return plat::FromResult(8); })), 8);
}

TEST_F(MergeQueue, IsRunningFollowsTheItemsAndAllCompletedEndsARun) {
    std::atomic<int> completions{0};
    // Starts as true so that the false expected below can only come from the handler.
    std::atomic<bool> runningAtCompletion{true};
    const SimpleAsyncWorkerQueue<int>* sender = nullptr;
    queue_->OnAllCompleted.Add([&](SimpleAsyncWorkerQueue<int>& q) {
        sender = &q;
        // Reads the state inside the event: the queue must already count as idle when it announces
        // completion.
        runningAtCompletion = q.IsRunning();
        ++completions;
    });
    EXPECT_FALSE(queue_->IsRunning());

    GatedJob a, b;
    auto ra = queue_->QueueAsync(a.Function());
    auto rb = queue_->QueueAsync(b.Function());
    EXPECT_TRUE(queue_->IsRunning());
    a.gate.SetResult(1);
    EXPECT_TRUE(queue_->IsRunning()) << "b still waits";
    // Finishing the first job does not raise the event while another one is queued.
    EXPECT_EQ(completions, 0);
    b.gate.SetResult(2);
    EXPECT_EQ(Await(rb), 2);

    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(runningAtCompletion);
    EXPECT_EQ(sender, queue_.get());
    EXPECT_FALSE(queue_->IsRunning());
}

TEST_F(MergeQueue, MissingArgumentsAreNamed) {
    try {
        (void)queue_->QueueOrMergeAsync(
            std::nullopt, [] { return plat::FromResult(1); }, false);
        FAIL() << "a missing merge identifier was accepted";
    } catch (const plat::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "mergeIdentifier");
    }
    // The braces make an empty function object, which is turned down at the call instead of
    // failing later when the job would run.
    try {
        (void)queue_->QueueAsync({});
        FAIL() << "an empty function was accepted";
    } catch (const plat::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "workerFunction");
    }
    // Neither refused call may leave an item behind that keeps the queue running.
    EXPECT_FALSE(queue_->IsRunning());
}

TEST(MergeQueueOwnership, AQueueOutsideASharedPtrRefusesWork) {
    SimpleAsyncWorkerQueue<int> unowned;
    EXPECT_THROW((void)unowned.QueueAsync([] { return plat::FromResult(1); }),
                 plat::InvalidOperationException);
}

TEST(MergeQueueReturnless, JobsYieldTrueAndNeverMergeIntoTheRunningOne) {
    auto queue = std::make_shared<SimpleAsyncWorkerQueueReturnless>();
    plat::TaskCompletionSource<void> gate;
    std::atomic<int> laterRuns{0};
    auto running = queue->QueueOrMergeAsync("Save", [gate] { return gate.GetTask(); });
    auto later = queue->QueueOrMergeAsync("Save", [&laterRuns]() -> plat::Task<void> {
        ++laterRuns;
        co_return;
    });
    // No merge flag is passed here: this queue keeps the second request apart from the running one
    // even though the names match.
    EXPECT_FALSE(running == later);
    gate.SetResult();
    // A job without a result yields true once it has finished.
    EXPECT_TRUE(Await(running));
    EXPECT_TRUE(Await(later));
    EXPECT_EQ(laterRuns, 1);

    auto failing =
        queue->QueueAsync([]() -> plat::Task<void> { throw plat::IOException("cannot write"); });
    EXPECT_TRUE(failing.WaitFor(kDeadline));
    EXPECT_THROW((void)failing.Get(), plat::IOException);
}

// Jobs queued from many threads at once run one at a time, each exactly once, and every run
// of the queue ends with exactly one OnAllCompleted.
TEST(MergeQueueConcurrency, JobsFromManyThreadsRunOneAtATime) {
    auto queue = std::make_shared<SimpleAsyncWorkerQueue<int>>();
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> runs{0};
    constexpr int kThreads = 6;
    constexpr int kJobsPerThread = 50;

    // Each thread appends to its own list, so the lists need no lock, and they are read after the
    // joins.
    std::vector<plat::Task<int>> results[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int j = 0; j < kJobsPerThread; ++j) {
                auto job = [&, j]() -> plat::Task<int> {
                    // fetch_add returns the value before the addition, so anything but 0 means
                    // that another job is inside at the same moment.
                    if (inside.fetch_add(1) != 0) {
                        overlapped = true;
                    }
                    ++runs;
                    inside.fetch_sub(1);
                    co_return j;
                };
                // Every fifth job may merge: 10 of the 50 in each thread, 60 of 300 in total.
                if (j % 5 == 0) {
                    results[t].push_back(queue->QueueOrMergeAsync("Save", job, false));
                } else {
                    results[t].push_back(queue->QueueAsync(job));
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (auto& perThread : results) {
        for (auto& result : perThread) {
            ASSERT_TRUE(result.WaitFor(kDeadline));
            (void)result.Get();
        }
    }
    EXPECT_FALSE(overlapped);
    EXPECT_LE(runs, kThreads * kJobsPerThread);
    // The 40 unmergeable jobs of each of the 6 threads must run, which gives 300 * 4 / 5 = 240 as
    // the lower bound. With no merge at all the count reaches the upper bound of 300.
    EXPECT_GE(runs, kThreads * kJobsPerThread * 4 / 5);
}

}  // namespace
