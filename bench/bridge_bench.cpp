// The cost the bridge adds to a native call: error_code::value() through its proxy (the
// module's one-time registration check, the call, the pending-failure check) beside the raw
// entry call on the same native object.

#include <benchmark/benchmark.h>

#include "CoreSwigUwp/common/error_code.h"

namespace {

using Brindlewave::Swig::common::error_code;

void RawEntry(benchmark::State& state) {
    error_code code;
    void* address = code.CPtr();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CORE_FN(common, error_code_value)(address));
    }
}
BENCHMARK(RawEntry);

void ThroughProxy(benchmark::State& state) {
    error_code code;
    for (auto _ : state) {
        benchmark::DoNotOptimize(code.value());
    }
}
BENCHMARK(ThroughProxy);

}  // namespace
