#pragma once

// Awaiting an already completed task: the kernel's cheapest await, shared as a baseline by
// the benchmark programs that measure what is built on it.

#include <benchmark/benchmark.h>

#include "plat/Task.h"

namespace bench {

inline constexpr int kAwaitBatch = 1000;

inline plat::Task<int> AwaitCompletedBatch(const plat::Task<int>& completed) {
    int sum = 0;
    for (int i = 0; i < kAwaitBatch; ++i) {
        sum += co_await completed;
    }
    co_return sum;
}

inline void BM_AwaitCompletedTask(benchmark::State& state) {
    const auto completed = plat::FromResult(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(AwaitCompletedBatch(completed).Get());
    }
    state.SetItemsProcessed(state.iterations() * kAwaitBatch);
}

}  // namespace bench
