// What a call from script into a native object costs through the binder, beside a callback
// written by hand against JavaScriptCore with the same conversions and beside the plain C++
// call; and a 64 KiB buffer through a member and back, beside the two copies it implies.
// Script loops subtract an empty loop of the same length measured in the same iteration.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <plat/ManualLoop.h>
#include <plat/jsengine/JavaScriptEngine.h>
#include <plat/jsengine/ScriptClass.h>

namespace {

using plat::jsengine::JavaScriptEngine;
using plat::jsengine::NativeObject;

constexpr int kCallsPerIteration = 10000;
constexpr int kBufferCallsPerIteration = 100;
constexpr std::size_t kBufferSize = 64 * 1024;

class Adder {
public:
    std::int32_t Add(std::int32_t a, std::int32_t b) { return a + b; }
    std::vector<std::uint8_t> Echo(std::vector<std::uint8_t> bytes) { return bytes; }
};

[[gnu::noinline]] std::int32_t DirectAdd(Adder& adder, std::int32_t a, std::int32_t b) {
    return adder.Add(a, b);
}

// The conversions the binder does for int32, written out.
bool ToInt32(JSContextRef ctx, JSValueRef value, std::int32_t& out) {
    if (!JSValueIsNumber(ctx, value)) {
        return false;
    }
    const double n = std::trunc(JSValueToNumber(ctx, value, nullptr));
    if (!std::isfinite(n) || n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    out = static_cast<std::int32_t>(n);
    return true;
}

JSClassRef HandWrittenClass();

// What one would write by hand: a class of its own with the native as private data, the
// method in its static table, `this` checked by class.
JSValueRef HandWrittenAdd(JSContextRef ctx, JSObjectRef, JSObjectRef thisObject, std::size_t argc,
                          const JSValueRef argv[], JSValueRef* exception) {
    std::int32_t a = 0;
    std::int32_t b = 0;
    if (!JSValueIsObjectOfClass(ctx, thisObject, HandWrittenClass()) || argc < 2 ||
        !ToInt32(ctx, argv[0], a) || !ToInt32(ctx, argv[1], b)) {
        *exception = JSValueMakeNumber(ctx, -1);
        return JSValueMakeUndefined(ctx);
    }
    auto* adder = static_cast<Adder*>(JSObjectGetPrivate(thisObject));
    return JSValueMakeNumber(ctx, adder->Add(a, b));
}

JSClassRef HandWrittenClass() {
    static const JSStaticFunction functions[] = {{"add", HandWrittenAdd, kJSPropertyAttributeNone},
                                                 {nullptr, nullptr, 0}};
    static const JSClassRef cls = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "HandAdder";
        definition.staticFunctions = functions;
        return JSClassCreate(&definition);
    }();
    return cls;
}

class Bench {
public:
    Bench() {
        static std::once_flag once;
        std::call_once(once, [] {
            plat::jsengine::ScriptClass<Adder>(plat::jsengine::ClassRegistry::Instance(),
                                               "Bench.Adder")
                .DefaultConstructor()
                .Method("Add", &Adder::Add)
                .Method("Echo", &Adder::Echo);
        });
        engine->SetGlobalVariable("adder",
                                  engine->CreateWindowsRuntimeObject(NativeObject::Of(adder)));
        JSContextRef ctx = engine->Context();
        plat::jsengine::detail::JSString name = plat::jsengine::detail::MakeJSString("handAdder");
        JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), name.get(),
                            JSObjectMake(ctx, HandWrittenClass(), adder.get()),
                            kJSPropertyAttributeNone, nullptr);
        Run("var buffer = new Uint8Array(" + std::to_string(kBufferSize) + "); var sum = 0;");
    }

    void Run(const std::string& text) { static_cast<void>(engine->Execute({"bench", text})); }

    // The time of `body` run `count` times in a script loop, less that of the empty loop.
    double LoopSeconds(const std::string& body, int count) {
        const std::string n = std::to_string(count);
        const auto start = std::chrono::steady_clock::now();
        Run("for (let i = 0; i < " + n + "; ++i) { " + body + " }");
        const auto middle = std::chrono::steady_clock::now();
        Run("for (let i = 0; i < " + n + "; ++i) { sum = i; }");
        const auto end = std::chrono::steady_clock::now();
        const double seconds =
            std::chrono::duration<double>((middle - start) - (end - middle)).count();
        return seconds > 0 ? seconds : 0;
    }

private:
    std::shared_ptr<plat::ManualLoop> loop_ = plat::ManualLoop::Create();
    plat::SyncContextScope scope_{loop_};
    plat::jsengine::JavaScriptRuntime runtime_;

public:
    std::shared_ptr<JavaScriptEngine> engine = runtime_.CreateEngine();
    std::shared_ptr<Adder> adder = std::make_shared<Adder>();
};

void ScriptLoop(benchmark::State& state, const std::string& body, int count) {
    Bench bench;
    for (auto _ : state) {
        state.SetIterationTime(bench.LoopSeconds(body, count));
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ProjectedCall(benchmark::State& state) {
    ScriptLoop(state, "sum = adder.add(i, 1);", kCallsPerIteration);
}
BENCHMARK(BM_ProjectedCall)->UseManualTime();

void BM_HandWrittenCallback(benchmark::State& state) {
    ScriptLoop(state, "sum = handAdder.add(i, 1);", kCallsPerIteration);
}
BENCHMARK(BM_HandWrittenCallback)->UseManualTime();

void BM_DirectCall(benchmark::State& state) {
    Adder adder;
    for (auto _ : state) {
        std::int32_t sum = 0;
        for (int i = 0; i < kCallsPerIteration; ++i) {
            sum = DirectAdd(adder, i, 1);
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
BENCHMARK(BM_DirectCall);

void BM_BufferThroughMember(benchmark::State& state) {
    ScriptLoop(state, "sum = adder.echo(buffer).length;", kBufferCallsPerIteration);
    state.SetBytesProcessed(state.iterations() * kBufferCallsPerIteration *
                            static_cast<std::int64_t>(kBufferSize));
}
BENCHMARK(BM_BufferThroughMember)->UseManualTime();

void BM_TwoMemcpy(benchmark::State& state) {
    std::vector<std::uint8_t> source(kBufferSize, 1);
    std::vector<std::uint8_t> middle(kBufferSize);
    std::vector<std::uint8_t> target(kBufferSize);
    for (auto _ : state) {
        for (int i = 0; i < kBufferCallsPerIteration; ++i) {
            std::memcpy(middle.data(), source.data(), kBufferSize);
            std::memcpy(target.data(), middle.data(), kBufferSize);
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * kBufferCallsPerIteration *
                            static_cast<std::int64_t>(kBufferSize));
}
BENCHMARK(BM_TwoMemcpy);

}  // namespace
