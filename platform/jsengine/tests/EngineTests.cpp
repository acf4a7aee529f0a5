/*
 * Tests the engine below the binder: running script, passing text, host functions, errors in both
 * directions, thread checks, promise jobs and the lifetime of value handles. Most tests use the
 * shared fixture, whose loop makes the test's thread the engine's thread. The threading test
 * builds its own parts, because it begins by needing that no context is current.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "EngineFixture.h"

namespace plat::jsengine {
namespace {

using testing::EngineTest;
using ::testing::HasSubstr;

TEST_F(EngineTest, ExecuteReturnsTheValueAndThrowsScriptErrorsWithStack) {
    EXPECT_EQ(Text("1 + 2"), "3");
    try {
        Run("function f() { throw new RangeError('bad ' + 'thing'); }\nf();");
        FAIL() << "no exception";
    } catch (const JavaScriptException& e) {
        EXPECT_EQ(e.Message(), "bad thing");
        // "f@" is how the engine writes a stack frame, so finding it shows that the stack names
        // the throwing function.
        EXPECT_THAT(e.Stack(), HasSubstr("f@"));
        EXPECT_EQ(e.Value().ToString(), "RangeError: bad thing");
    }
    try {
        // Script may throw any value. One that is not an Error has no message property, so its
        // text serves as the message.
        Run("throw 42;");
        FAIL() << "no exception";
    } catch (const JavaScriptException& e) {
        EXPECT_EQ(e.Message(), "42");
    }
}

TEST_F(EngineTest, TextCrossesWithoutCutOffAndReplacesIllFormedInput) {
    struct Case {
        std::string in;
        std::string expected;
    };
    // The first case passes an explicit length, since a std::string built from the bare literal
    // would stop at the NUL. The encoded surrogate yields three replacement characters, one for
    // each of its bytes.
    const Case cases[] = {
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok"},            // U+1F600 as a surrogate pair
        {"x\xFFy", "x\xEF\xBF\xBDy"},                              // stray byte
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
    };
    for (const auto& c : cases) {
        // The text goes in as source code and comes back as a value, so each case crosses the
        // boundary both ways. The lambda refers to the current row, and echo is replaced on the
        // next turn.
        auto echo = engine->CreateFunction(
            [&](JavaScriptEngine&, bool, const JavaScriptValue&, std::span<const JavaScriptValue>) {
                return engine->Execute({"lit", "'" + c.in + "'"});
            });
        engine->SetGlobalVariable("echo", echo);
        EXPECT_EQ(Text("echo()"), c.expected) << c.in;
        EXPECT_EQ(Text("typeof echo()"), "string");
    }
    // The escape is resolved by the script parser, so the lone surrogate arises inside the engine
    // and is replaced only on the way out.
    EXPECT_EQ(Text("'\\uD800x'"), "\xEF\xBF\xBDx");  // lone surrogate from script
}

TEST_F(EngineTest, HostFunctionsSeeThisArgumentsAndConstructFlag) {
    std::vector<std::string> seen;
    bool constructed = false;
    auto fn = engine->CreateFunction([&](JavaScriptEngine& e, bool isConstruct,
                                         const JavaScriptValue& self,
                                         std::span<const JavaScriptValue> args) {
        constructed = isConstruct;
        seen.clear();
        seen.push_back(self.ToString());
        for (const auto& a : args) {
            seen.push_back(a.ToString());
        }
        return e.UndefinedValue();
    });
    engine->SetGlobalVariable("fn", fn);
    // The receiver has its own toString, so "me" shows that `this` is passed apart from the
    // arguments.
    Run("fn.call({toString() { return 'me'; }}, 1, 'two')");
    EXPECT_THAT(seen, ::testing::ElementsAre("me", "1", "two"));
    EXPECT_FALSE(constructed);
    Run("new fn(3)");
    EXPECT_TRUE(constructed);

    const JavaScriptValue self =
        Run("({ name: 'obj', get() { return this.name + arguments.length; } })");
    engine->SetGlobalVariable("obj", self);
    const JavaScriptFunction get(Run("obj.get"));
    // The first element becomes `this` and the rest are the arguments, so arguments.length is 2
    // and the result is "obj2".
    const JavaScriptValue args[] = {self, Run("1"), Run("2")};
    EXPECT_EQ(get.Invoke(args).ToString(), "obj2");
    EXPECT_THROW(JavaScriptFunction(Run("3")), InvalidOperationException);
}

TEST_F(EngineTest, NativeFailuresReachScriptAsErrorsWithNumber) {
    struct Case {
        std::function<void()> thrower;
        std::string expected;
    };
    const Case cases[] = {
        {[] { throw NotImplementedException("not yet"); }, "not yet|-2147467263"},
        {[] { throw std::runtime_error("plain"); }, "plain|-2146233088"},
    };
    for (const auto& c : cases) {
        // The explicit return type is needed because a lambda cannot deduce one from `return {}`.
        // If the exception were lost, script would go on to 'none' and the comparison would fail.
        engine->SetGlobalVariable(
            "fail",
            engine->CreateFunction([&](JavaScriptEngine&, bool, const JavaScriptValue&,
                                       std::span<const JavaScriptValue>) -> JavaScriptValue {
                c.thrower();
                return {};
            }));
        EXPECT_EQ(Text("try { fail(); 'none' } catch (e) { e.message + '|' + e.number }"),
                  c.expected);
    }
    // A script exception passing through a host function arrives unchanged.
    engine->SetGlobalVariable(
        "relay", engine->CreateFunction([&](JavaScriptEngine& e, bool, const JavaScriptValue&,
                                            std::span<const JavaScriptValue>) {
            return e.Execute({"inner", "throw {tag: 'mine'}"});
        }));
    EXPECT_EQ(Text("try { relay() } catch (e) { e.tag }"), "mine");
}

TEST(EngineThreading, RuntimeNeedsAContextAndEveryEntryChecksTheThread) {
    // This must come before the scope below, which makes a context current.
    EXPECT_THROW(JavaScriptRuntime{}, InvalidOperationException);

    auto loop = ManualLoop::Create();
    SyncContextScope scope(loop);
    JavaScriptRuntime runtime;
    auto engine = runtime.CreateEngine();
    // Held by pointer so that the other thread can destroy the handle at a chosen moment.
    auto kept = std::make_unique<JavaScriptValue>(engine->Execute({"t", "({})"}));
    std::string message;
    std::thread other([&] {
        try {
            static_cast<void>(engine->Execute({"t", "1"}));
        } catch (const InvalidOperationException& e) {
            message = e.Message();
        }
        kept.reset();  // released elsewhere: queued for the engine's thread
    });
    other.join();
    EXPECT_EQ(message, "JavaScript engine used off its thread");
    // The release is only counted as queued until idle work runs on this thread and empties the
    // queue.
    EXPECT_EQ(engine->Counters().QueuedReleases, 1u);
    EXPECT_EQ(engine->RunIdleWork(), JavaScriptEngine::kIdleWorkInterval);
    EXPECT_EQ(engine->Counters().QueuedReleases, 0u);
    EXPECT_EQ(engine->Counters().IdleRuns, 1u);
}

TEST_F(EngineTest, PromiseJobsReachTheContinuationCallback) {
    std::vector<JavaScriptValue> jobs;
    engine->SetPromiseContinuationCallback([&](JavaScriptEngine& e, bool, const JavaScriptValue&,
                                               std::span<const JavaScriptValue> args) {
        // The callback only keeps the job, so `ran` stays 0 until the test invokes it.
        jobs.push_back(args[0]);
        return e.UndefinedValue();
    });
    Run("var ran = 0;");
    engine->HandPromiseJob(JavaScriptFunction(Run("(function() { ran++; })")));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(Text("ran"), "0");
    static_cast<void>(JavaScriptFunction(jobs[0]).Invoke({}));
    EXPECT_EQ(Text("ran"), "1");
    // The engine runs its own microtasks after the outermost call.
    EXPECT_EQ(Text("var v = 0; Promise.resolve(5).then(x => { v = x; }); v"), "0");
    // The previous script read v before its microtasks ran and gave 0; they ran once that call had
    // ended, so a second call sees 5.
    EXPECT_EQ(Text("v"), "5");
}

TEST_F(EngineTest, ValuesHeldByHandlesSurviveCollectionAndEndWithTheEngine) {
    JavaScriptValue kept = Run("({ tag: 'alive' })");
    // With `k` undefined, the C++ handle is all that keeps the object while idle work runs.
    engine->SetGlobalVariable("k", Run("undefined"));
    engine->RunIdleWork();
    engine->SetGlobalVariable("k", kept);
    EXPECT_EQ(Text("k.tag"), "alive");
    auto other = runtime->CreateEngine();
    // A value belongs to the engine that made it, even when both engines share a runtime.
    EXPECT_THROW(other->SetGlobalVariable("k", kept), InvalidOperationException);
    // Run and Text use this pointer, so neither may be called after this line.
    engine.reset();
    EXPECT_EQ(kept.Get(), nullptr);  // the engine is gone; the handle is inert
    EXPECT_EQ(kept.ToString(), "undefined");
}

}  // namespace
}  // namespace plat::jsengine
