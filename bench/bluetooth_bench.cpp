// A post to the Bluetooth thread and back, beside the dispatcher round trip it stands on.

#include <benchmark/benchmark.h>

#include <memory>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "plat/Task.h"

namespace {

using Brindlewave::Bluetooth::Threading::BtThreading;
using Brindlewave::Bluetooth::Threading::ScopedBtDispatcher;
using Brindlewave::Threading::DedicatedDispatcher;

// Baseline: the serializing dedicated dispatcher alone, waited for by the caller.
void BM_DedicatedDispatcherRoundTrip(benchmark::State& state) {
    DedicatedDispatcher dispatcher("Baseline", true);
    for (auto _ : state) {
        dispatcher.InvokeAsync([] { return plat::CompletedTask(); }).Get();
    }
    dispatcher.Quit().Get();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DedicatedDispatcherRoundTrip)->UseRealTime();

// The Bluetooth thread: PostAsync of a function yielding a value, waited for by the caller.
void BM_BtThreadingPostAsyncRoundTrip(benchmark::State& state) {
    auto dispatcher = std::make_shared<DedicatedDispatcher>("BtThreading", true);
    ScopedBtDispatcher installed(dispatcher);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            BtThreading::PostAsync<int>([] { return plat::FromResult(1); }).Get());
    }
    dispatcher->Quit().Get();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BtThreadingPostAsyncRoundTrip)->UseRealTime();

}  // namespace
