// What a zero timer costs the background script: `setTimeout(f, 0)` from script until `f` has
// run, beside posting a closure to the same loop and running it. Both run on one manual loop
// drained by the benchmark thread, so the figure is the polyfill's own work (its hops through
// the loop and the calls into the engine), not thread hand-offs.

#include <benchmark/benchmark.h>

#include <memory>

#include <plat/Clock.h>
#include <plat/ManualLoop.h>
#include <plat/jsengine/JavaScriptEngine.h>

#include "LinkdeckSession/JavascriptEngine/Polyfill/Helpers/TypeRegistrator.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Impl/DelayedTaskPolyfill.h"

namespace {

using LinkdeckSession::JavascriptEngine::Polyfill::Impl::DelayedTaskPolyfill;

void BM_SetTimeoutZeroUntilRun(benchmark::State& state) {
    auto loop = plat::ManualLoop::Create();
    plat::SyncContextScope scope(loop);
    auto clock = std::make_shared<plat::ManualClock>();
    {
        plat::jsengine::JavaScriptRuntime runtime;
        auto engine = runtime.CreateEngine();
        auto timers =
            std::make_shared<DelayedTaskPolyfill>("setTimeout", "clearTimeout", false, clock);
        static_cast<void>(timers->Attach(*engine));
        static_cast<void>(
            engine->Execute({"[eval code]", "var runs = 0; function f() { runs++; }"}));
        // Compiled once: the figure is the timer, not parsing the text that starts it.
        const plat::jsengine::JavaScriptFunction schedule(
            engine->Execute({"[eval code]", "(function () { setTimeout(f, 0); })"}));
        const plat::jsengine::JavaScriptValue noThis;
        for (auto _ : state) {
            static_cast<void>(schedule.Invoke(std::span(&noThis, 1)));
            loop->RunUntilIdle();
        }
        const auto runs = engine->Execute({"[eval code]", "runs"}).ToString();
        if (runs != std::to_string(state.iterations())) {
            state.SkipWithError("a timer did not run");
        }
        static_cast<void>(timers->Detach(*engine));
        loop->RunUntilIdle();
    }
    loop->RunUntilIdle();
}
BENCHMARK(BM_SetTimeoutZeroUntilRun);

void BM_PostClosureAndRun(benchmark::State& state) {
    auto loop = plat::ManualLoop::Create();
    int runs = 0;
    for (auto _ : state) {
        loop->Post([&runs] { ++runs; });
        loop->RunUntilIdle();
    }
    benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_PostClosureAndRun);

}  // namespace
