// The async kernel's costs, each beside the plain mechanism it replaces.

#include <benchmark/benchmark.h>

#include "AwaitCompletedBaseline.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "plat/EventLoop.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"

namespace {

// Operations per round. A large batch spreads the cost of the round's own promise and wait thinly:
// one of each for 1000 posts.
constexpr int kBatch = 1000;

// ---- post-and-run throughput ---------------------------------------------------------------

// The baseline: one thread draining a mutex-and-condition-variable queue of std::function.
class BareQueue {
public:
    BareQueue() : thread_([this] { Run(); }) {}
    // An empty function is the stop sign. It queues behind the work already posted, so that work
    // still runs, and the join keeps the mutex and the queue alive until the thread has left them.
    ~BareQueue() {
        Post(nullptr);
        thread_.join();
    }
    void Post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(work));
        }
        // Notifying after the lock is released spares the woken thread from running straight into
        // a mutex that is still held.
        available_.notify_one();
    }

private:
    void Run() {
        for (;;) {
            std::unique_lock lock(mutex_);
            // The predicate covers spurious wake-ups and also items posted before the thread began
            // to wait, whose notification nobody heard.
            available_.wait(lock, [this] { return !items_.empty(); });
            auto work = std::move(items_.front());
            items_.pop_front();
            // The work runs without the lock, so other threads can post meanwhile and the work
            // itself may call Post; with the lock held, that call would deadlock.
            lock.unlock();
            if (!work) {
                return;
            }
            work();
        }
    }

    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<std::function<void()>> items_;
    // Declared last on purpose: members are initialized in order, and the thread uses the mutex,
    // the condition variable and the queue as soon as it starts.
    std::thread thread_;
};

void BM_BareQueuePostAndRun(benchmark::State& state) {
    BareQueue queue;
    for (auto _ : state) {
        std::promise<void> done;
        for (int i = 0; i < kBatch - 1; ++i) {
            queue.Post([] {});
        }
        // The 1000th item. The queue is first in, first out on one thread, so when this one runs
        // the 999 before it are done.
        queue.Post([&done] { done.set_value(); });
        done.get_future().wait();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BareQueuePostAndRun)->UseRealTime();

void BM_EventLoopPostAndRun(benchmark::State& state) {
    auto loop = plat::EventLoop::Start("bench");
    for (auto _ : state) {
        std::promise<void> done;
        for (int i = 0; i < kBatch - 1; ++i) {
            loop->Post([] {});
        }
        loop->Post([&done] { done.set_value(); });
        done.get_future().wait();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_EventLoopPostAndRun)->UseRealTime();

// ---- cross-thread completion to resumption -------------------------------------------------

// Baseline: the waiting thread blocks on a future that another thread completes.
void BM_PromiseFutureRoundTrip(benchmark::State& state) {
    auto completer = plat::EventLoop::Start("completer");
    for (auto _ : state) {
        // The trips run strictly one after another: get() blocks until the other thread has set
        // the value, and only then is the next promise made. The figure is therefore latency, not
        // throughput.
        for (int i = 0; i < kBatch; ++i) {
            std::promise<int> promise;
            auto future = promise.get_future();
            completer->Post([&promise] { promise.set_value(1); });
            benchmark::DoNotOptimize(future.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PromiseFutureRoundTrip)->UseRealTime();

// The kernel: a coroutine on one loop awaits a source another loop completes, and resumes
// back on its own loop.
plat::Task<int> AwaitRoundTrips(plat::EventLoop& completer, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        plat::TaskCompletionSource<int> source;
        // The lambda holds its own copy of the source, and setting the result through the copy
        // completes the task awaited below, so both refer to the same state.
        completer.Post([source] { source.SetResult(1); });
        sum += co_await source.GetTask();
    }
    co_return sum;
}

void BM_CompletionSourceAwaitRoundTrip(benchmark::State& state) {
    auto completer = plat::EventLoop::Start("completer");
    auto awaiter = plat::EventLoop::Start("awaiter");
    for (auto _ : state) {
        plat::TaskCompletionSource<plat::Task<int>> started;
        // The coroutine is started on the awaiter's loop, because that is the loop it is to resume
        // on after each await. Called from the benchmark thread, it would begin outside that loop.
        awaiter->Post([&] { started.SetResult(AwaitRoundTrips(*completer, kBatch)); });
        // The first Get waits for the coroutine's task to be handed out, the second for all 1000
        // round trips, whose sum is 1000.
        benchmark::DoNotOptimize(started.GetTask().Get().Get());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_CompletionSourceAwaitRoundTrip)->UseRealTime();

// ---- awaiting a completed task -------------------------------------------------------------

[[gnu::noinline]] int PlainCall(int value) {
    // Together with noinline this keeps the calls real. Otherwise the compiler could fold the
    // whole loop into its sum, 499,500.
    benchmark::ClobberMemory();
    return value;
}

void BM_PlainFunctionCall(benchmark::State& state) {
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kBatch; ++i) {
            sum += PlainCall(i);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PlainFunctionCall);

BENCHMARK(bench::BM_AwaitCompletedTask);

}  // namespace
