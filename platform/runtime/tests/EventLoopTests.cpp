/*
 * Checks the places that run posted work: a loop with its own thread, a loop on the calling
 * thread, a thread pool and a loop drained by hand. Items are posted first and judged after a
 * shutdown, a latch or a drain has shown that they are done, which also makes it correct to read
 * plain variables they wrote. Gates hold a loop inside an item so that shutdown or destruction
 * happens while later items are still queued.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "plat/EventLoop.h"
#include "plat/ManualLoop.h"
#include "plat/TaskHooks.h"
#include "plat/ThreadPool.h"

namespace plat {
namespace {

using namespace plat::testing;

TEST(EventLoop, RunsWorkInPostingOrderOnItsOwnThread) {
    auto loop = EventLoop::Start("ordered");
    std::vector<int> order;
    for (int i = 0; i < 100; ++i) {
        // The vector needs no lock: only the loop's thread appends to it, and the test reads it
        // after the shutdown has completed.
        loop->Post([&order, i] { order.push_back(i); });
    }
    EXPECT_FALSE(loop->HasThreadAccess());
    EXPECT_TRUE(StartOn(*loop, [&] { return loop->HasThreadAccess(); }));
    EXPECT_TRUE(StartOn(*loop, [&] { return SyncContext::Current() == loop->Context(); }));
    ASSERT_TRUE(loop->ShutdownGracefully().WaitFor(kDeadline));
    ASSERT_EQ(order.size(), 100U);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
    }
}

TEST(EventLoop, GracefulShutdownRunsEarlierWorkAndRefusesLaterWork) {
    auto loop = EventLoop::Start("graceful");
    std::promise<void> gate;
    auto gate_future = gate.get_future().share();
    std::atomic<int> ran{0};
    // Keeps the loop busy until the gate opens, so the counting item is certain to be still queued
    // when shutdown is requested.
    loop->Post([gate_future] { gate_future.wait(); });
    loop->Post([&] { ++ran; });
    auto shutdown = loop->ShutdownGracefully();
    // Refusal begins with the shutdown request, not with its completion: the loop is still blocked
    // here. TryPost reports it as false, Post as an exception.
    EXPECT_FALSE(loop->TryPost([&] { ++ran; }));
    EXPECT_THROW(loop->Post([] {}), ObjectDisposedException);
    gate.set_value();
    ASSERT_TRUE(shutdown.WaitFor(kDeadline));
    EXPECT_EQ(ran, 1);
}

TEST(EventLoop, ShutdownNowDropsWorkThatHasNotStarted) {
    auto loop = EventLoop::Start("now");
    std::promise<void> gate;
    std::latch running(1);
    std::atomic<int> ran{0};
    loop->Post([&, gate_future = gate.get_future().share()] {
        running.count_down();
        gate_future.wait();
    });
    loop->Post([&] { ++ran; });
    // Without this wait, ShutdownNow could drop the blocking item as well, as it might not have
    // started. Once it runs it is left to finish, so the gate must open before the shutdown can
    // complete.
    running.wait();
    auto shutdown = loop->ShutdownNow();
    gate.set_value();
    ASSERT_TRUE(shutdown.WaitFor(kDeadline));
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(loop->TryPost([] {}));
}

TEST(EventLoop, FailingWorkIsReportedAndTheLoopGoesOn) {
    std::mutex mutex;
    std::vector<std::string> reported;
    // The hook is called on the loop's thread while the list belongs to the test, hence the mutex.
    // It is declared before the loop, so it is removed only after the loop is gone.
    ScopedUnhandledExceptionHook hook([&](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            std::lock_guard lock(mutex);
            reported.emplace_back(e.what());
        }
    });
    auto loop = EventLoop::Start("failing");
    loop->Post([] { throw InvalidOperationException("posted failure"); });
    // This item is queued behind the failing one. Getting 5 back shows that the loop survived and
    // that the failure was handled before the list is read.
    EXPECT_EQ(StartOn(*loop, [] { return 5; }), 5);
    std::lock_guard lock(mutex);
    EXPECT_EQ(reported, std::vector<std::string>{"posted failure"});
}

TEST(EventLoop, DestroyedFromItsOwnThreadDoesNotJoinItself) {
    auto loop = std::shared_ptr<EventLoop>(EventLoop::Start("self"));
    TaskCompletionSource<void> destroyed;
    // Taken while the loop still exists; afterwards it is the only way left to ask whether work is
    // refused.
    auto context = loop->Context();
    // The loop pointer is captured by reference so that the item holds no ownership and its reset
    // drops the last one. The source is captured by value, as its copies share one task.
    loop->Post([&loop, destroyed]() mutable {
        loop.reset();  // the last owner lets go on the loop's thread
        destroyed.SetResult();
    });
    EXPECT_TRUE(destroyed.GetTask().WaitFor(kDeadline));
    EXPECT_FALSE(context->TryPost([] {}));
}

// The poster must be done with the queue once the item it posted can run: here that item ends
// the loop and its thread at once, while the poster may still be inside TryPost.
TEST(EventLoop, AnItemThatEndsItsLoopMayRunWhileItsPosterReturns) {
    for (int round = 0; round < 200; ++round) {
        // The raw pointer is kept for the TryPost call, because the item may empty the owning
        // pointer while that call is still returning.
        auto* loop = EventLoop::Start("ends").release();
        TaskCompletionSource<void> ended;
        auto owner = std::make_shared<std::unique_ptr<EventLoop>>(loop);
        ASSERT_TRUE(loop->TryPost([owner, ended]() mutable {
            owner->reset();  // shuts down and lets the thread end right after this item
            ended.SetResult();
        }));
        // Gives up only the test's share of the holder. The queued item has its own share, so the
        // loop is destroyed on its own thread by the item's reset.
        owner.reset();
        ASSERT_TRUE(ended.GetTask().WaitFor(kDeadline));
    }
}

TEST(EventLoop, OnTheCurrentThreadRunsUntilShutDown) {
    auto loop = EventLoop::OnCurrentThread("main");
    std::vector<int> order;
    loop->Post([&] { order.push_back(1); });
    loop->Post([&] {
        order.push_back(2);
        EXPECT_TRUE(loop->HasThreadAccess());
        (void)loop->ShutdownGracefully();
        (void)loop->TryPost([&] { order.push_back(3); });
    });
    // Runs the items on this thread and returns only because the second one requests the shutdown.
    // The post of 3 comes after that request and is refused, so the order ends at 2.
    loop->Run();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(loop->HasThreadAccess());
}

// The pattern for work that may outlive its object: capture a weak_ptr, never a bare `this`.
class Counter : public std::enable_shared_from_this<Counter> {
public:
    void IncrementLater(EventLoop& loop) {
        // Requires an object owned by a shared_ptr; otherwise the weak pointer is empty and the
        // work silently does nothing. When lock succeeds, self keeps the object alive for the
        // length of the increment.
        loop.Post([weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                ++self->count_;
            }
        });
    }
    [[nodiscard]] int Count() const { return count_; }

private:
    int count_ = 0;
};

TEST(EventLoop, PostedWorkHoldsItsObjectWeakly) {
    auto loop = EventLoop::Start("weak");
    std::promise<void> gate;
    // Blocks the loop so that both increments are still queued when the counter's last owner lets
    // go.
    loop->Post([gate_future = gate.get_future().share()] { gate_future.wait(); });
    auto counter = std::make_shared<Counter>();
    counter->IncrementLater(*loop);
    counter->IncrementLater(*loop);
    std::weak_ptr<Counter> watch = counter;
    counter.reset();  // gone before its work runs: the work must not touch it
    gate.set_value();
    ASSERT_TRUE(loop->ShutdownGracefully().WaitFor(kDeadline));
    // Had either item captured a shared_ptr, the counter would have lived until that item ran.
    EXPECT_TRUE(watch.expired());
}

TEST(ThreadPool, RunsWorkOnItsThreadsWithoutACurrentContext) {
    auto pool = std::make_shared<ThreadPool>(3, "test-pool");
    constexpr int kItems = 64;
    std::atomic<int> on_pool{0};
    std::atomic<int> with_context{0};
    std::latch done(kItems);
    for (int i = 0; i < kItems; ++i) {
        // The items use the test's locals by reference, from several threads at once, hence the
        // atomics. Counting down is the last thing an item does, so the wait below keeps those
        // locals alive for as long as they are used.
        pool->Post([&] {
            on_pool += pool->HasThreadAccess() ? 1 : 0;
            with_context += SyncContext::CurrentRaw() != nullptr ? 1 : 0;
            done.count_down();
        });
    }
    done.wait();
    EXPECT_EQ(on_pool, kItems);
    EXPECT_EQ(with_context, 0);
    EXPECT_FALSE(pool->HasThreadAccess());
}

TEST(ManualLoop, RunsOnlyWhenDrainedIncludingWorkPostedMeanwhile) {
    auto loop = ManualLoop::Create();
    std::vector<int> order;
    loop->Post([&] {
        order.push_back(1);
        // Goes to the end of the queue, behind the item that appends 2. The same drain reaches it,
        // so the call reports 3 items and the order is 1, 2, 3.
        loop->Post([&] { order.push_back(3); });
    });
    loop->Post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(loop->RunUntilIdle(), 3U);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    loop->Close();
    EXPECT_FALSE(loop->TryPost([] {}));
}

}  // namespace
}  // namespace plat
