#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include <plat/ManualLoop.h>
#include <plat/jsengine/ScriptClass.h>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Helpers/Common.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/Helpers/TypeRegistrator.h"

namespace LinkdeckSession::JavascriptEngine::Polyfill::Helpers {
namespace {

using plat::jsengine::JavaScriptEngine;
using plat::jsengine::JavaScriptFunction;
using plat::jsengine::JavaScriptRuntime;
using plat::jsengine::JavaScriptValue;
using ::testing::Contains;
using ::testing::HasSubstr;

struct Widget {};
struct Gauge {};

void RegisterTestClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& registry = plat::jsengine::ClassRegistry::Instance();
        plat::jsengine::ScriptClass<Widget>(registry, "PolyTest.Widgets.Widget")
            .DefaultConstructor();
        plat::jsengine::ScriptClass<Gauge>(registry, "PolyTest.Widgets.Gauge").DefaultConstructor();
    });
}

class PolyfillHelpersTest : public ::testing::Test {
protected:
    PolyfillHelpersTest() {
        RegisterTestClasses();
        TypeRegistrator::Instance()->Reset();
    }
    std::string Text(const std::string& text) { return engine->Execute({"test", text}).ToString(); }

    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<plat::ManualLoop> loop = plat::ManualLoop::Create();
    plat::SyncContextScope scope{loop};
    std::unique_ptr<JavaScriptRuntime> runtime = std::make_unique<JavaScriptRuntime>();
    std::shared_ptr<JavaScriptEngine> engine = runtime->CreateEngine();
};

TEST_F(PolyfillHelpersTest, ANamespaceIsInitialisedOncePerEngine) {
    auto& registrator = *TypeRegistrator::Instance();
    registrator.Register<Widget>(engine.get(), "Widget");
    Text("PolyTest.Widgets.Gauge = 'replaced'");
    registrator.Register<Widget>(engine.get(),
                                 "Widget2");  // the namespace is not initialised again
    EXPECT_EQ(Text("PolyTest.Widgets.Gauge"), "replaced");
    EXPECT_EQ(Text("new Widget() instanceof PolyTest.Widgets.Widget && Widget === Widget2"),
              "true");
    EXPECT_THAT(log->Texts(),
                Contains(::testing::EndsWith("setting Widget='PolyTest.Widgets.Widget'")));

    // A new engine after Reset gets its namespace again.
    engine = runtime->CreateEngine();
    registrator.Reset();
    registrator.Register<Gauge>(engine.get(), "Gauge");
    EXPECT_EQ(Text("typeof Gauge + ' ' + typeof PolyTest.Widgets.Widget"), "function function");
}

TEST_F(PolyfillHelpersTest, RegisteringNoTypeLeavesUndefined) {
    auto& registrator = *TypeRegistrator::Instance();
    registrator.Register<Widget>(engine.get(), "Widget");
    registrator.Register(engine.get(), std::nullopt, "Widget");
    EXPECT_EQ(Text("('Widget' in globalThis) + ' ' + typeof Widget"), "true undefined");
    EXPECT_THAT(log->Texts(), Contains(::testing::EndsWith("setting Widget='undefined'")));
    registrator.Register(nullptr, std::nullopt, "Ignored");  // no engine: nothing
    EXPECT_THROW(registrator.Register<int>(engine.get(), "Nothing"),
                 plat::InvalidOperationException);
}

TEST_F(PolyfillHelpersTest, ACancellableCancelsOnceAndOutlivesItsTimer) {
    plat::CancellationToken token;
    std::shared_ptr<plat::CancellationTokenSource> source;
    engine->SetGlobalVariable("cancel", Common::CreateCancellable(*engine, token, source));
    int cancellations = 0;
    auto registration = token.Register([&] { ++cancellations; });
    EXPECT_EQ(Text("cancel(); cancel('extra'); 'done'"), "done");
    EXPECT_EQ(cancellations, 1);
    EXPECT_TRUE(source->IsCancellationRequested());

    // The timer ran and let go of its source: the handle script keeps still works.
    plat::CancellationToken laterToken;
    std::shared_ptr<plat::CancellationTokenSource> laterSource;
    engine->SetGlobalVariable("late", Common::CreateCancellable(*engine, laterToken, laterSource));
    laterSource.reset();
    EXPECT_EQ(Text("late(); late(); 'quiet'"), "quiet");
    EXPECT_TRUE(laterToken.IsCancellationRequested());
}

TEST_F(PolyfillHelpersTest, CallSafelyPostsHonoursShouldRunAndLogsFailures) {
    Text(
        "var calls = []; function record(a, b) { calls.push(this.name + ':' + a + ':' + b); }"
        "function broken() { throw new Error('callback broke'); }");
    const JavaScriptFunction record(engine->GetGlobalVariable("record"));
    const JavaScriptValue self = engine->Execute({"t", "({name: 'self'})"});
    std::vector<JavaScriptValue> args{engine->Execute({"t", "1"}), engine->Execute({"t", "'two'"})};

    Common::CallSafely(loop, record, self, args, [] { return true; });
    EXPECT_EQ(Text("calls.length"), "0");  // posted, not run inside the call
    Common::CallSafely(loop, record, self, std::nullopt, [] { return false; });
    Common::CallSafely(loop, JavaScriptFunction(engine->GetGlobalVariable("broken")), self,
                       std::nullopt, nullptr);
    loop->RunUntilIdle();

    EXPECT_EQ(Text("calls.join()"), "self:1:two");
    const auto texts = log->Texts();
    EXPECT_THAT(texts, Contains(::testing::EndsWith("not runnig due to shouldRun policy")));
    EXPECT_THAT(texts, Contains(HasSubstr("invocation failed, error: callback broke")));
}

}  // namespace
}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Helpers
