/*
 * Checks the script binder from both ends: expressions run against the bound Gadget, and the same
 * native object is then inspected or driven directly from C++. Most tests are tables of script
 * expressions and the text they must produce, errors included. Where another thread touches the
 * gadget, the test joins that thread first, checks that script has seen nothing yet, and then
 * drains the loop to let the posted work arrive.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include <plat/jsengine/ScriptClass.h>

#include "EngineFixture.h"
#include "Gadget.h"

namespace plat::jsengine {
namespace {

using fixture::Gadget;
using ::testing::HasSubstr;

// One gadget as the global `g`, its namespace initialised.
class BinderTest : public testing::EngineTest {
protected:
    // The base class has already made the loop, runtime and engine, and the gadget's initialiser
    // has run, so all of them can be used here. Registration takes effect once per process, while
    // the namespace and `g` are set up again for the new engine of every test.
    BinderTest() {
        fixture::RegisterFixtureScriptClasses();
        engine->InitializeWindowsRuntimeNamespace("Fixture");
        engine->SetGlobalVariable("g",
                                  engine->CreateWindowsRuntimeObject(NativeObject::Of(gadget)));
    }
    // The result's text, or the error's name and message.
    std::string Try(const std::string& expression) {
        // The text is pasted inside String(...), so it must be an expression; cases that need
        // statements wrap them in an arrow function that is called on the spot. String() also
        // turns null into the text "null", which several tables expect.
        return Text("try { String(" + expression + ") } catch (e) { e.name + ': ' + e.message }");
    }

    std::shared_ptr<Gadget> gadget = Gadget::Create("first", 3);
};

TEST(ScriptNames, FollowTheProjectionRule) {
    // The leading run of capitals is lowered, but its last capital is kept when it starts a word:
    // IPAddress becomes ipAddress, while ID, with nothing after it, becomes id. An underscore ends
    // the run, so only TYPE changes in TYPE_ARG_NAME. A name that starts in lower case, or is
    // empty, stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"CreatePeerConnection", "createPeerConnection"},
        {"SdpMLineIndex", "sdpMLineIndex"},
        {"IPAddress", "ipAddress"},
        {"ID", "id"},
        {"TYPE_ARG_NAME", "type_ARG_NAME"},
        {"Oneror", "oneror"},
        {"toJSON", "toJSON"},
        {"X", "x"},
        {"", ""},
    };
    for (const auto& [design, script] : cases) {
        EXPECT_EQ(ScriptName(design), script) << design;
    }
    // Event names are lowered beyond the first word: the M of Message goes too, where ScriptName
    // would keep it.
    EXPECT_EQ(EventName("OnMessage"), "onmessage");
}

// An empty type is enough here, since only the registration is tested and no object is ever bound.
struct Clash {};
TEST(ScriptNames, TwoMembersOfOneScriptNameOrOneArityAreRefused) {
    ClassRegistry& registry = ClassRegistry::Instance();
    ScriptClass<Clash> clash(registry, "Fixture.Clash");
    clash.Method("Run", std::function<void(Clash&)>([](Clash&) {}));
    // Run and run share the script name "run". The second is refused although it takes one
    // argument and the first none, so a different arity does not rescue two different design
    // names.
    EXPECT_THROW(
        clash.Method("run", std::function<int(Clash&, int)>([](Clash&, int v) { return v; })),
        InvalidOperationException);  // a method of that name exists as another member
    // Same name and same arity: a call could not tell the two apart. Gadget's two Sum overloads
    // are accepted because they take one and two arguments.
    EXPECT_THROW(clash.Method("Run", std::function<void(Clash&)>([](Clash&) {})),
                 InvalidOperationException);
    // A class name can be registered only once, which is why the fixture guards its own
    // registration with a once_flag.
    EXPECT_THROW(ScriptClass<Clash>(registry, "Fixture.Clash"), InvalidOperationException);
}

TEST_F(BinderTest, NamesAsScriptSeesThem) {
    // Each property has its own number, so two getters bound to the wrong names would show up as a
    // changed order in the joined text.
    EXPECT_EQ(Text("[g.createPeerConnection, g.sdpMLineIndex, g.ipAddress, g.id, g.type_ARG_NAME, "
                   "g.oneror,"
                   " g.toJSON()].join()"),
              "1,2,3,4,5,6,json");
    EXPECT_EQ(Text("typeof g.CreatePeerConnection"), "undefined");
}

// Pins which script values each native parameter type takes. Booleans and numbers are not coerced,
// so 1 is no boolean and '5' no number, whereas a string parameter takes 12 and false as text.
// Integers drop their fraction toward zero (-3.9 gives -3) and must then fit the type: 2147483647
// passes as an Int32 and 2147483648 is a RangeError.
TEST_F(BinderTest, ConversionsAcceptAndRefuse) {
    // In the messages arguments count from 1 and array indexes from 0, so the 'x' in [1, 'x'] is
    // reported as argument 1, index 1. The row ending in '|' shows that null and undefined both
    // arrive as an empty string, since a null coming back would have put its name in the text. 2
    // ** 63 is refused because it is one more than the largest Int64.
    const std::pair<const char*, const char*> cases[] = {
        {"g.echoBool(true)", "true"},
        {"g.echoBool(1)", "TypeError: Fixture.Gadget.echoBool: argument 1: expected a boolean"},
        {"g.echoInt32(3.9)", "3"},
        {"g.echoInt32(-3.9)", "-3"},
        {"g.echoInt32(2147483647)", "2147483647"},
        {"g.echoInt32(2147483648)",
         "RangeError: Fixture.Gadget.echoInt32: argument 1: number out of range"},
        {"g.echoInt32(NaN)",
         "RangeError: Fixture.Gadget.echoInt32: argument 1: expected a finite number"},
        {"g.echoInt32('5')", "TypeError: Fixture.Gadget.echoInt32: argument 1: expected a number"},
        {"g.echoUInt8(255)", "255"},
        {"g.echoUInt8(-1)",
         "RangeError: Fixture.Gadget.echoUInt8: argument 1: number out of range"},
        {"g.echoInt64(2 ** 53)", "9007199254740992"},
        {"g.echoInt64(2 ** 63)",
         "RangeError: Fixture.Gadget.echoInt64: argument 1: number out of range"},
        {"g.echoDouble(0.25)", "0.25"},
        {"g.echoString(12)", "12"},
        {"g.echoString(false)", "false"},
        {"g.echoString(null) + g.echoString(undefined) + '|'", "|"},
        {"g.echoString({})", "TypeError: Fixture.Gadget.echoString: argument 1: expected a string"},
        {"g.echoOptional(null)", "null"},
        {"g.echoOptional('x')", "x"},
        {"g.echoMode(Fixture.Modes.Mode.busy)", "2"},
        {"g.echoList([1, 2.5, -3])", "1,2,-3"},
        {"g.echoList([1, 'x'])",
         "TypeError: Fixture.Gadget.echoList: argument 1: index 1: expected a number"},
        {"g.echoList(7)", "TypeError: Fixture.Gadget.echoList: argument 1: expected an array"},
        {"g.echoBytes([0, 255]) instanceof Uint8Array", "true"},
        {"g.echoBytes(new Uint8Array([4, 5]).buffer)", "4,5"},
        {"g.echoBytes([1, 256])",
         "RangeError: Fixture.Gadget.echoBytes: argument 1: index 1: number out of range"},
        {"g.echoBytes('ab')",
         "TypeError: Fixture.Gadget.echoBytes: argument 1: expected a Uint8Array, an "
         "ArrayBuffer or an array of bytes"},
        {"JSON.stringify(g.echoMap({a: 'x', b: 2}))", "{\"a\":\"x\",\"b\":\"2\"}"},
        {"g.echoAny(g) === g", "true"},
        {"g.echoAny({k: [1, 'x']}).k.join()", "1,x"},
        {"g.echoAny(null)", "null"},
        {"g.apply(x => x * 2, 21)", "42"},
        {"g.apply(5, 1)", "TypeError: Fixture.Gadget.apply: argument 1: expected a function"},
        {"g.self() === g", "true"},
        {"g.nothing()", "null"},
        {"g.accepts(g)", "true"},
        {"g.accepts({})",
         "TypeError: Fixture.Gadget.accepts: argument 1: expected a native object of the right "
         "class"},
        {"g.accepts(new Fixture.Inner.Plain())",
         "TypeError: Fixture.Gadget.accepts: argument 1: expected a native object of the right "
         "class"},
    };
    for (const auto& [expression, expected] : cases) {
        // The expression is streamed so that a failure names its row, and EXPECT lets the
        // remaining rows run.
        EXPECT_EQ(Try(expression), expected) << expression;
    }
}

TEST_F(BinderTest, BytesRespectTheViewAndFillInPlace) {
    // The view covers bytes 3 to 6 of an 8-byte buffer, so a conversion that ignored the view's
    // offset or length would return the wrong bytes.
    Run("var whole = new Uint8Array(8); var view = new Uint8Array(whole.buffer, 3, 4); "
        "view.set([9, 8, 7, 6]);");
    EXPECT_EQ(Text("g.echoBytes(view)"), "9,8,7,6");
    // Fill writes 1, 2, 3, 4 through the span straight into script's memory. Bytes 0 to 2 and byte
    // 7 of the whole array must stay zero.
    Run("g.fill(view)");
    EXPECT_EQ(Text("whole"), "0,0,0,1,2,3,4,0");
    EXPECT_EQ(Text("g.echoBytes(view) === view"), "false");  // always a fresh array
}

TEST_F(BinderTest, ValueSetsKeepEveryKindBothWays) {
    // Numbers take the narrowest kind that holds them: 5 becomes an Int32, 2 ** 40 is too large
    // for that and becomes an Int64, and 1.5 becomes a Double. The JSON text alone could not show
    // this, so the kinds are checked on the native set below.
    EXPECT_EQ(Text("JSON.stringify(g.echoSet({i: 5, big: 2 ** 40, d: 1.5, s: 'x', b: true, n: null,"
                   " list: [1, 'a'], nested: {deep: {k: -1}}}))"),
              "{\"i\":5,\"big\":1099511627776,\"d\":1.5,\"s\":\"x\",\"b\":true,\"n\":null,\"list\":"
              "[1,\"a\"],"
              "\"nested\":{\"deep\":{\"k\":-1}}}");
    // This refers to the gadget's own field, which the next echoSet call fills anew, so the checks
    // on this set come before that call.
    const ValueSet& set = gadget->lastSet;
    EXPECT_EQ(set.At("i").Kind(), ValueKind::Int32);
    EXPECT_EQ(set.At("big").Kind(), ValueKind::Int64);
    EXPECT_EQ(set.At("d").Kind(), ValueKind::Double);
    EXPECT_EQ(set.At("n").Kind(), ValueKind::Null);
    EXPECT_EQ(set.At("list").AsArray()[1].AsString(), "a");
    EXPECT_EQ(set.At("nested").AsValueSet().At("deep").AsValueSet().At("k").AsInt32(), -1);
    EXPECT_EQ(Text("g.echoSet({raw: new Uint8Array([1, 2])}).raw instanceof Uint8Array"), "true");
    EXPECT_EQ(gadget->lastSet.At("raw").Kind(), ValueKind::Bytes);

    // The message gives the dotted path to the offending value. In the cycle case c is first
    // entered under the key 'c' and met again under its own 'self', hence 'c.self'. An array is
    // fine as a value inside a set, as `list` shows above, but not as the set itself.
    const std::pair<const char*, const char*> refused[] = {
        {"g.echoSet({f() {}})", "key 'f': a function cannot cross"},
        {"g.echoSet({a: {s: Symbol('q')}})", "key 'a.s': a symbol cannot cross"},
        {"g.echoSet({o: g})", "key 'o': a native object cannot cross"},
        {"(() => { const c = {}; c.self = c; return g.echoSet({c}); })()",
         "key 'c.self': a cycle cannot cross"},
        {"g.echoSet([1])", "expected an object"},
    };
    for (const auto& [expression, message] : refused) {
        const std::string result = Try(expression);
        EXPECT_THAT(result, HasSubstr("TypeError: Fixture.Gadget.echoSet: argument 1: "))
            << expression;
        EXPECT_THAT(result, HasSubstr(message)) << expression;
    }
}

// Overloads are chosen by argument count. Surplus arguments are ignored, so sum(1, 2, 3) runs the
// two-argument form and gives 3, but too few for any overload is a TypeError.
TEST_F(BinderTest, ConstructorsArityAndStatics) {
    // Constructing a Gadget with no arguments fails differently from one argument: it carries the
    // number that EngineTests expects for NotImplementedException. That row catches the error
    // itself because Try reports only name and message. In the detached call `f(1)` the receiver
    // is lost, and the binder refuses it before any native code could run on a wrong object.
    const std::pair<const char*, const char*> cases[] = {
        {"new Fixture.Gadget('made', 4).label", "made"},
        {"new Fixture.Gadget('made', 4, 'extra').size", "4"},
        {"(() => { try { new Fixture.Gadget(); } catch (e) { return e.number; } })()",
         "-2147467263"},
        {"new Fixture.Gadget('one')",
         "TypeError: Fixture.Gadget.constructor: no overload takes 1 arguments"},
        {"new Fixture.Inner.Plain() instanceof Fixture.Inner.Plain", "true"},
        {"g instanceof Fixture.Inner.Plain", "false"},
        {"new Fixture.Hidden()", "TypeError: Fixture.Hidden cannot be constructed from script"},
        {"Fixture.Gadget.version() + '/' + Fixture.Gadget.count", "1.0/7"},
        {"(() => { Fixture.Gadget.count = 3; })()", "TypeError: Fixture.Gadget.count is read-only"},
        {"g.sum(1)", "1"},
        {"g.sum(1, 2)", "3"},
        {"g.sum(1, 2, 3)", "3"},
        {"g.sum()", "TypeError: Fixture.Gadget.sum: no overload takes 0 arguments"},
        {"(() => { const f = g.sum; return f(1); })()",
         "TypeError: Fixture.Gadget: 'this' is not a Fixture.Gadget"},
        {"g.isInvocable", "true"},
        {"Fixture.Modes.Mode.idle", "0"},
    };
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(Try(expression), expected) << expression;
    }
}

TEST_F(BinderTest, PropertiesReadWriteAndRefuseWrites) {
    Run("g.label = 'second'");
    EXPECT_EQ(gadget->Label(), "second");
    EXPECT_EQ(Try("(() => { g.size = 9; })()"), "TypeError: Fixture.Gadget.size is read-only");
    EXPECT_EQ(Text("g.size"), "3");
    // No own property means that the write to label went through the bound accessor to the native
    // setter instead of creating a script property that hides it.
    EXPECT_EQ(Text("Object.keys(g).length + ':' + g.hasOwnProperty('label')"),
              "0:false");  // nothing shadowed

    // The handler is stored as a native delegate, yet reading the property must give back the very
    // same function object.
    Run("var states = []; var handler = s => states.push(s); g.onreadystatechange = handler;");
    EXPECT_EQ(Text("g.onreadystatechange === handler"), "true");
    gadget->FireReadyState(4);
    EXPECT_EQ(Text("states.join()"), "4");
    std::thread elsewhere(
        [&] { gadget->FireReadyState(2); });  // a delegate called elsewhere is posted
    // After the join the delegate has certainly been called, so the unchanged "4" shows that the
    // call is waiting in the loop and not merely late.
    elsewhere.join();
    EXPECT_EQ(Text("states.join()"), "4");
    loop->RunUntilIdle();
    EXPECT_EQ(Text("states.join()"), "4,2");
    Run("g.onreadystatechange = null");
    EXPECT_EQ(Text("g.onreadystatechange"), "null");
    // Null from script must reach the native side as an empty delegate, not as one that wraps
    // null.
    EXPECT_FALSE(gadget->Onreadystatechange());
}

TEST_F(BinderTest, EventsReachListenersWithTargetAndDetail) {
    int reported = 0;
    // An error thrown by a listener does not come out of Raise; it is reported here.
    // GetAndClearException takes it off the engine, so the next report starts clean.
    engine->RuntimeExceptionRaised.Add([&](JavaScriptEngine& e) {
        ++reported;
        EXPECT_EQ(e.GetAndClearException()->Message(), "listener broke");
    });
    // `first` is added twice under two spellings of one event name and must still run once. The
    // throwing listener sits between it and the ononmessage handler, so "on:7" in the result
    // proves that a failing listener does not stop the ones after it.
    Run("var seen = [];"
        "function first(e) { seen.push(e.type + ':' + (this === g) + ':' + (e.target === g) + ':' "
        "+ e.detail.join('/')); }"
        "g.addEventListener('onmessage', first); g.addEventListener('OnMessage', first);"
        "g.addEventListener('onmessage', () => { throw new Error('listener broke'); });"
        "g.ononmessage = e => seen.push('on:' + e.detail[1]);");
    gadget->OnMessage.Raise("hello", 7);  // on the engine's thread: delivered at once
    EXPECT_EQ(Text("seen.join(' ')"), "onmessage:true:true:hello/7 on:7");
    EXPECT_EQ(reported, 1);

    Run("seen = []; g.removeEventListener('onmessage', first); g.ononmessage = null;");
    gadget->OnMessage.Raise("again", 1);
    EXPECT_EQ(Text("seen.length"), "0");
    // The throwing listener was never removed, so this second report shows that the event was
    // still delivered while `seen` stayed empty.
    EXPECT_EQ(reported, 2);

    // This event is bound through an add and remove pair, so the native handler count shows that a
    // script listener caused a real subscription.
    Run("g.addEventListener('changed', e => seen.push('changed:' + e.detail[0]));");
    EXPECT_EQ(gadget->ChangedHandlers(), 1u);
    std::thread other([&] { gadget->RaiseChanged(true); });  // from elsewhere: posted
    other.join();
    EXPECT_EQ(Text("seen.length"), "0");
    loop->RunUntilIdle();
    EXPECT_EQ(Text("seen.join()"), "changed:true");
    EXPECT_EQ(Try("g.addEventListener('nosuch', () => 0)"),
              "TypeError: Fixture.Gadget: no event named 'nosuch'");
}

TEST_F(BinderTest, PromisesSettleOnTheEngineThreadAfterAPoolCompletion) {
    std::thread::id settledOn;
    // `note` runs inside the then callback and records the thread on which script sees the promise
    // settle.
    engine->SetGlobalVariable(
        "note", engine->CreateFunction([&](JavaScriptEngine& e, bool, const JavaScriptValue&,
                                           std::span<const JavaScriptValue>) {
            settledOn = std::this_thread::get_id();
            return e.UndefinedValue();
        }));
    Run("var outcome = 'pending'; g.computeAsync().then(v => { note(); outcome = 'value ' + v; "
        "});");
    std::thread::id poolThread;
    std::thread pool([&] {
        poolThread = std::this_thread::get_id();
        gadget->pending.SetResult(41);
    });
    pool.join();
    EXPECT_EQ(Text("outcome"), "pending");  // the settlement waits for the engine's thread
    loop->RunUntilIdle();
    EXPECT_EQ(Text("outcome"), "value 41");
    EXPECT_EQ(settledOn, std::this_thread::get_id());
    EXPECT_NE(settledOn, poolThread);

    // The first source already has its result and cannot settle twice, so a new one must be in
    // place before script calls computeAsync again.
    gadget->pending = TaskCompletionSource<std::int32_t>();
    Run("g.computeAsync().catch(e => { outcome = e.message + ' ' + e.number; });");
    std::thread failing(
        [&] { gadget->pending.SetException(std::make_exception_ptr(TimeoutException())); });
    failing.join();
    loop->RunUntilIdle();
    // A native exception rejects the promise with an error that carries its message and its
    // number.
    EXPECT_EQ(Text("outcome"), "The operation has timed out. -2146233083");
    EXPECT_EQ(Text("typeof g.computeAsync().cancel"), "undefined");
}

TEST_F(BinderTest, ErrorsCrossBothWays) {
    // The code given to throw comes back unchanged as e.number. The plain C++ exception has no
    // code, so it gets the same general number that EngineTests expects for a runtime_error.
    EXPECT_EQ(Text("try { g.throw(-2147024891) } catch (e) { e.message + ' ' + e.number + ' ' + (e "
                   "instanceof Error) }"),
              "gadget failed -2147024891 true");
    EXPECT_EQ(Text("try { g.throwPlain() } catch (e) { e.message + ' ' + e.number }"),
              "plain failure -2146233088");
    // A script exception a member lets through reaches script unchanged.
    EXPECT_EQ(Text("try { g.apply(() => { throw {tag: 'own'}; }, 1) } catch (e) { e.tag }"), "own");
    try {
        // The error starts in script, passes through the native Apply and the outer script, and
        // must reach C++ with its message intact.
        Run("g.apply(() => { throw new Error('to native'); }, 1)");
        FAIL() << "no exception";
    } catch (const JavaScriptException& e) {
        EXPECT_EQ(e.Message(), "to native");
    }
}

TEST_F(BinderTest, OneWrapperPerNativeAndNamespacesRepeatHarmlessly) {
    // Wrapping the same native object again must yield the wrapper already held by `g`; otherwise
    // === in script would fail for one object.
    const JavaScriptValue again = engine->CreateWindowsRuntimeObject(NativeObject::Of(gadget));
    EXPECT_TRUE(again.StrictEquals(engine->GetGlobalVariable("g")));
    Run("var before = Fixture.Gadget;");
    engine->InitializeWindowsRuntimeNamespace("Fixture.Inner");
    engine->InitializeWindowsRuntimeNamespace("Fixture");
    // If the constructor had been replaced, the && would yield false, and the text would be
    // "false" instead of "function".
    EXPECT_EQ(Text("before === Fixture.Gadget && typeof Fixture.Inner.Plain"), "function");
    EXPECT_TRUE(engine->CreateWindowsRuntimeObject({}).StrictEquals(Run("null")) ||
                Text("null") == engine->CreateWindowsRuntimeObject({}).ToString());
    // An int has no registered script class, so there is nothing to wrap it as.
    EXPECT_THROW(static_cast<void>(engine->CreateWindowsRuntimeObject(
                     NativeObject::Of(std::make_shared<int>(1)))),
                 InvalidCastException);
}

}  // namespace
}  // namespace plat::jsengine
