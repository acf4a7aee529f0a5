// The common services' primitives, each beside the kernel mechanism it stands on.

#include <benchmark/benchmark.h>

#include "AwaitCompletedBaseline.h"

#include "Common/Tasks/AsyncLock.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "plat/EventLoop.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"

namespace {

constexpr int kBatch = 1000;

// ---- uncontended lock and release ----------------------------------------------------------

// Baseline: awaiting a task that has already completed.
BENCHMARK(bench::BM_AwaitCompletedTask);

// The lock: a free lock is granted at once; every step also passes the (discarding) logger.
plat::Task<void> LockAndRelease(Brindlewave::Tasks::AsyncLock lock) {
    for (int i = 0; i < kBatch; ++i) {
        auto grant = co_await lock.LockAsync();
        grant->Dispose();
    }
}

void BM_AsyncLockUncontendedLockAndRelease(benchmark::State& state) {
    Brindlewave::Tasks::AsyncLock lock;
    for (auto _ : state) {
        LockAndRelease(lock).Get();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_AsyncLockUncontendedLockAndRelease);

// ---- round trip to a dedicated thread ------------------------------------------------------

// Baseline: post to a bare event loop and wait for a completion set there.
void BM_EventLoopRoundTrip(benchmark::State& state) {
    auto loop = plat::EventLoop::Start("bench");
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            plat::TaskCompletionSource<void> ran;
            loop->Post([ran] { ran.SetResult(); });
            ran.GetTask().Wait();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_EventLoopRoundTrip)->UseRealTime();

// The dispatcher, serializing: the caller's completion carries the end of the work.
void BM_DedicatedDispatcherRoundTrip(benchmark::State& state) {
    Brindlewave::Threading::DedicatedDispatcher dispatcher("bench", true);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            dispatcher.InvokeAsync([] {}).Wait();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_DedicatedDispatcherRoundTrip)->UseRealTime();

}  // namespace
