/*
 * Tests here feed scripts to the host, let them send strings through the reporter, and check those
 * together with the host's state, the log and the load count. Time moves only when a test advances
 * the manual clock, so a timer that must stay silent is checked by moving past its delay, settling
 * the loop and looking for its report. Halt keeps the engine and its globals, while Stop drops the
 * engine, and a new start acts only after a stop.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "script/HostFixture.h"

// The background script host on JavaScriptCore: its states, promise jobs, script errors, the
// timers and the browser polyfills as a fixture script sees them.

namespace LinkdeckSession::JavascriptEngine::Testing {
namespace {

using namespace std::chrono_literals;
using plat::jsengine::JavaScriptFunction;
using State = JsEngineManager::State;

class JsEngineHostTest : public HostFixture {};

TEST_F(JsEngineHostTest, StartActsOnlyFromStoppedAndStopGivesAFreshEngine) {
    Start("globalThis.generation = 'first'; reporter.report('first ran');");
    ASSERT_EQ(host_->CurrentState(), State::Started);
    EXPECT_TRUE(reporter_->WaitFor("first ran"));

    // A second start while started: nothing loaded, nothing run.
    loader_->SetScript("reporter.report('second ran');");
    Await(StartOnLoop());
    EXPECT_EQ(host_->CurrentState(), State::Started);
    EXPECT_EQ(loader_->Loads(), 1);

    Await(host_->Halt());
    EXPECT_EQ(host_->CurrentState(), State::Halted);
    // A start from Halted is ignored just like one from Started: the state and the load count do
    // not move.
    Await(StartOnLoop());
    EXPECT_EQ(host_->CurrentState(), State::Halted);
    EXPECT_EQ(loader_->Loads(), 1);
    EXPECT_EQ(Eval("generation"), "first");  // the engine stays through a halt

    Await(host_->Stop());
    EXPECT_EQ(host_->CurrentState(), State::Stopped);
    EXPECT_EQ(host_->Engine(), nullptr);
    // The script set before the ignored start is loaded only now, which takes the count from 1 to
    // 2. The generation global is gone because it belonged to the old engine.
    Await(StartOnLoop());
    EXPECT_EQ(host_->CurrentState(), State::Started);
    EXPECT_TRUE(reporter_->WaitFor("second ran"));
    EXPECT_EQ(Eval("typeof generation"), "undefined");
    EXPECT_EQ(loader_->Loads(), 2);
}

TEST_F(JsEngineHostTest, NoScriptLeavesTheHostStopped) {
    // A missing script is logged, not thrown, so waiting for this start returns normally.
    Start(std::nullopt);
    EXPECT_EQ(host_->CurrentState(), State::Stopped);
    EXPECT_TRUE(Logged("Script load failed"));
    EXPECT_EQ(host_->Engine(), nullptr);
}

TEST_F(JsEngineHostTest, PromiseJobsRunOnlyWhileStartedOnTheEngineThatHandedThemOut) {
    Start("");
    const auto hand = [this](const std::string& job) {
        // The assertion leaves only this lambda, not the test. The log is printed to help explain
        // a missing engine.
        ASSERT_NE(host_->Engine(), nullptr) << ::testing::PrintToString(logger_->Texts());
        LinkdeckPwa::Testing::RunOn(*loop_, [this, job] {
            host_->Engine()->HandPromiseJob(
                JavaScriptFunction(host_->Engine()->Execute({"[eval code]", job})));
        });
        Settle();
    };
    // The parentheses make the text an expression, so evaluating it yields the function itself, to
    // be handed over as a job.
    hand("(function () { reporter.report('job ran'); })");
    EXPECT_TRUE(reporter_->WaitFor("job ran"));

    hand("(function () { throw new Error('job broke'); })");
    EXPECT_TRUE(LoggedContaining("promise contination invocation failed: "));
    EXPECT_TRUE(LoggedContaining("job broke"));

    // Handed out, then the engine is replaced before the job's turn comes.
    const auto [stopped, started] = LinkdeckPwa::Testing::RunOn(*loop_, [this] {
        // All of this happens in one task on the loop, so the job cannot get its turn before the
        // stop and the new start are requested. Both tasks are returned and awaited outside, since
        // blocking the loop here would keep it from finishing them.
        host_->Engine()->HandPromiseJob(JavaScriptFunction(host_->Engine()->Execute(
            {"[eval code]", "(function () { reporter.report('stale job ran'); })"})));
        auto stopping = host_->Stop();
        return std::pair(stopping, host_->Start(Dictionary()));
    });
    Await(stopped);
    Await(started);
    Settle();
    EXPECT_TRUE(LoggedContaining("not running task, conditions arent met. engine: "));
    EXPECT_FALSE(reporter_->Has("stale job ran"));

    Await(host_->Halt());
    // The halted host still has the same engine, so here it is the state alone that holds the job
    // back.
    hand("(function () { reporter.report('halted job ran'); })");
    EXPECT_TRUE(LoggedContaining(" state:Halted"));
    EXPECT_FALSE(reporter_->Has("halted job ran"));
}

TEST_F(JsEngineHostTest, ATopLevelThrowFailsStartWithItsMessageAndStack) {
    loader_->SetScript("var x = 1;\nthrow new Error('top level broke');");
    try {
        Await(StartOnLoop());
        FAIL() << "Start succeeded";
    } catch (const plat::jsengine::JavaScriptException& error) {
        const std::string message = error.what();
        // The stack's wording is left open: the message and its newline are 16 characters, and
        // anything longer shows that a stack follows.
        EXPECT_THAT(message, ::testing::HasSubstr("top level broke\n"));
        EXPECT_GT(message.size(), std::string("top level broke\n").size());
    }
    // The failed start leaves the host in Starting, not Stopped. An explicit Stop is what returns
    // it to the state from which a start acts.
    EXPECT_EQ(host_->CurrentState(), State::Starting);
    Await(host_->Stop());
    EXPECT_EQ(host_->CurrentState(), State::Stopped);
}

TEST_F(JsEngineHostTest, AScriptEndingInALineCommentRuns) {
    // No newline follows the final comment, so anything joined directly to the script's end would
    // be swallowed by it. The start must complete all the same.
    Start("reporter.report('mapped ran');\n//# sourceMappingURL=x.js");
    EXPECT_EQ(host_->CurrentState(), State::Started);
    EXPECT_TRUE(reporter_->WaitFor("mapped ran"));
}

TEST_F(JsEngineHostTest, TheIdleLoopRunsOnTheClockAndStopEndsIt) {
    Start("");
    const auto idleRuns = [this] {
        return LinkdeckPwa::Testing::RunOn(*loop_,
                                           [this] { return host_->Engine()->Counters().IdleRuns; });
    };
    // The first idle run comes with the start, before the clock moves; one full interval then adds
    // exactly one more.
    EXPECT_EQ(idleRuns(), 1u);
    clock_->Advance(plat::jsengine::JavaScriptEngine::kIdleWorkInterval);
    Settle();
    EXPECT_EQ(idleRuns(), 2u);
    Await(host_->Stop());
    EXPECT_TRUE(Logged("cancelled"));
    // An empty timer list shows that the stop removed the idle wait from the clock and did not
    // merely ignore it.
    EXPECT_EQ(clock_->PendingTimers(), 0u);
}

TEST_F(JsEngineHostTest, AWebObjectEventAfterStopReachesNoScript) {
    Start("reporter.addEventListener('ping', function () { reporter.report('pinged'); });");
    reporter_->Ping.Raise("before");
    EXPECT_TRUE(reporter_->WaitFor("pinged"));
    Await(host_->Stop());
    // The reporter outlives the engine, so the stop has to remove the script's handler from the
    // event. One left behind would still be called by the next raise.
    EXPECT_EQ(reporter_->Ping.HandlerCount(), 0u);
    reporter_->Ping.Raise("after");
    Settle();
}

// Sets timers with different delays and reports the type of what some calls return. An accepted
// timer gives a function as its handle, and calling that handle cancels the timer just as
// clearTimeout does. An omitted delay counts as zero, and -1 gives a handle whose timer never
// fires. A fractional delay, a text in place of the callback and -5 give undefined and schedule
// nothing.
constexpr const char* kTimerScript = R"js(
var obj = { name: 'obj' };
setTimeout.call(obj, function (a, b) {
    reporter.report('timeout ' + this.name + ' ' + a + ' ' + b + ' ' + arguments.length);
}, 10, 'x', 'y');
var runs = 0;
var interval = setInterval(function () {
    runs++;
    reporter.report('interval ' + runs);
    if (runs === 3) clearInterval(interval);
}, 100);
var cleared = setTimeout(function () { reporter.report('cleared ran'); }, 50);
clearTimeout(cleared);
var direct = setTimeout(function () { reporter.report('direct ran'); }, 50);
direct();
setTimeout(function () { reporter.report('zero ran ' + arguments.length); });
reporter.report('fractional ' + typeof setTimeout(function () { reporter.report('fractional ran'); }, '1.5'));
reporter.report('text ' + typeof setTimeout('reporter.report("text ran")', 5));
var forever = setTimeout(function () { reporter.report('forever ran'); }, -1);
reporter.report('negative ' + typeof setTimeout(function () { reporter.report('negative ran'); }, -5));
reporter.report('handle ' + typeof forever);
)js";

TEST_F(JsEngineHostTest, TimersFollowTheScriptsDelayRule) {
    Start(kTimerScript);
    for (const char* text : {"fractional undefined", "text undefined", "negative undefined",
                             "handle function", "zero ran 0"}) {
        EXPECT_TRUE(reporter_->WaitFor(text)) << text;
    }
    EXPECT_TRUE(Logged("Invalid params for delayed task"));

    // The steps end at 10, 100, 200 and 300 ms after the start, the due times of the timeout and
    // of three interval turns. Waiting for each report before advancing again keeps it to one turn
    // per step.
    clock_->Advance(10ms);
    EXPECT_TRUE(reporter_->WaitFor("timeout obj x y 2"));
    clock_->Advance(90ms);
    EXPECT_TRUE(reporter_->WaitFor("interval 1"));
    clock_->Advance(100ms);
    EXPECT_TRUE(reporter_->WaitFor("interval 2"));
    clock_->Advance(100ms);
    EXPECT_TRUE(reporter_->WaitFor("interval 3"));
    // An hour is past every positive delay in the script, so a timer wrongly left active would
    // come due here.
    clock_->Advance(1h);
    Settle();
    // A timer of zero set now runs after everything that was due before it.
    Eval("setTimeout(function () { reporter.report('marker'); }, 0)");
    EXPECT_TRUE(reporter_->WaitFor("marker"));
    for (const char* text : {"interval 4", "cleared ran", "direct ran", "fractional ran",
                             "text ran", "forever ran", "negative ran"}) {
        EXPECT_FALSE(reporter_->Has(text)) << text;
    }
    // Clearing a timer that never fires, or a number, which is no handle here, returns undefined
    // and does not throw.
    EXPECT_EQ(Eval("clearTimeout(forever)"), "undefined");
    EXPECT_EQ(Eval("typeof clearInterval(42)"), "undefined");
}

TEST_F(JsEngineHostTest, AfterHaltNoTimerRunsAndOnlyTheEngineBoundGlobalsRemain) {
    Start(
        "var kept = setTimeout;"
        "setTimeout(function () { reporter.report('late ran'); }, 10);"
        "setInterval(function () { reporter.report('tick'); }, 5);");
    // 5 ms fire the interval but not the 10 ms timeout, so one timer is known to run and the other
    // is still pending when the halt comes.
    clock_->Advance(5ms);
    EXPECT_TRUE(reporter_->WaitFor("tick"));
    Await(host_->Halt());
    clock_->Advance(1h);
    Settle();
    EXPECT_FALSE(reporter_->Has("late ran"));
    // Evaluation still works because the halt keeps the engine. typeof yields "undefined" for a
    // missing global without throwing, so one expression can cover the four that are removed and
    // the two that stay.
    EXPECT_EQ(Eval("[typeof XMLHttpRequest, typeof UwpLocalCache, typeof setTimeout, "
                   "typeof clearInterval, typeof crypto, typeof locationPolyfill].join()"),
              "undefined,undefined,undefined,undefined,object,function");
    // A start function script kept schedules nothing once its polyfill is detached.
    EXPECT_EQ(Eval("typeof kept(function () { reporter.report('kept ran'); }, 0)"), "undefined");
    EXPECT_TRUE(Logged("Timed task requested but not attached."));
}

TEST_F(JsEngineHostTest, ScriptGetsRandomBytesTheLocalCacheAndRequests) {
    LinkdeckPwa::Testing::RecordingServer server;
    // The script requests a relative address, which is resolved against the configured URL, so
    // url_ must name the test server before the start.
    url_ = server.Origin() + "/";
    Start(R"js(
var bytes = new Uint8Array(16);
crypto.getRandomValues(bytes);
reporter.report('random ' + bytes.some(function (b) { return b !== 0; }));
UwpLocalCache.open('bg').then(function (cache) {
    return cache.setStringItem('k', 'text/plain', 'cached value', '').then(function () {
        return cache.getItem('k');
    });
}).then(function (item) { reporter.report('cache ' + item.stringValue); },
        function (e) { reporter.report('cache failed ' + e.message); });
var xhr = new XMLHttpRequest();
xhr.onreadystatechange = function () {
    if (xhr.readyState === 4) reporter.report('xhr ' + xhr.status + ' ' + xhr.responseText);
};
xhr.open('GET', '/type/text/plain');
xhr.send('');
)js");
    // Sixteen random bytes are all zero with odds of 1 in 2^128, so a single nonzero byte is
    // enough to show that the array was filled.
    EXPECT_TRUE(reporter_->WaitFor("random true"));
    EXPECT_TRUE(reporter_->WaitFor("cache cached value"));
    EXPECT_TRUE(reporter_->WaitFor("xhr 200 body"));
    EXPECT_EQ(Eval("UwpLocalCache === reporter"), "false");

    // The polyfill's cache is its own: the container's stays usable after the polyfill's Fini.
    Await(host_->Stop());
    const auto cache = Await(containerCache_->Open("bg"));
    Await(cache->SetStringItem("after", "text/plain", "still works", ""));
    const auto item = Await(cache->GetItem("after"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetStringValue(), "still works");
}

TEST_F(JsEngineHostTest, StartHaltAndStopFromSeveralThreadsAtOnceWhileIntervalsRun) {
    Start("setInterval(function () { reporter.report('tick'); }, 1);");
    clock_->Advance(1ms);
    ASSERT_TRUE(reporter_->WaitFor("tick"));

    std::mutex mutex;
    std::vector<plat::Task<void>> calls;
    // Three threads append here at once, hence the lock. The tasks are only collected, not awaited
    // in place, so that starts, halts and stops can overlap.
    const auto record = [&](plat::Task<void> task) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(task));
    };
    constexpr int kRounds = 15;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) record(StartOnLoop());
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) record(host_->Halt());
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) record(host_->Stop());
    });
    threads.emplace_back([&] {
        // 150 steps of 1 ms give the interval chances to fire while the other threads change the
        // host's state.
        for (int i = 0; i < 10 * kRounds; ++i) clock_->Advance(1ms);
    });
    // Once all threads are joined nothing writes to the list any more, so it can be read without
    // the lock.
    for (auto& thread : threads) {
        thread.join();
    }
    // The calls interleave differently on each run, so no state between them is checked, only that
    // every call completes without an error.
    for (const auto& call : calls) {
        EXPECT_NO_THROW(Await(call));
    }
    // Whichever call came last, this one makes the final state definite.
    Await(host_->Stop());
    EXPECT_EQ(host_->CurrentState(), State::Stopped);
    EXPECT_EQ(host_->Engine(), nullptr);
}

struct LocationCase {
    std::string url;
    std::string expected;  // protocol|host|hostname|href|origin|pathname|hash|search|reload
};

class LocationPolyfillTest : public HostFixture,
                             public ::testing::WithParamInterface<LocationCase> {};

TEST_P(LocationPolyfillTest, DescribesTheConfiguredUrl) {
    url_ = GetParam().url;
    // The line has eleven fields: after the nine listed for the expected value come the result of
    // reload(), whose undefined join turns into an empty field, and true, as a second call gives a
    // new object.
    Start(R"js(
var l = locationPolyfill();
reporter.report([l.protocol, l.host, l.hostname, l.href, l.origin, l.pathname, l.hash, l.search,
                 typeof l.reload, l.reload(), locationPolyfill() !== l].join('|'));
)js");
    EXPECT_TRUE(reporter_->WaitFor(GetParam().expected)) << GetParam().url;
    // Would be reported if the URL were pasted into script source unescaped and the quote in the
    // last case closed the string around it.
    EXPECT_FALSE(reporter_->Has("injected"));
}

// The first case gets "/" as its pathname though href stays as configured. Port 80 is the default
// for http, so it drops out of host and origin but remains in href, while 8443 is kept in all
// three. The last case carries quotes, a backslash and a call that must all stay plain text.
INSTANTIATE_TEST_SUITE_P(
    Urls, LocationPolyfillTest,
    ::testing::Values(
        LocationCase{"https://app.example.com",
                     "https:|app.example.com|app.example.com|https://app.example.com|"
                     "https://app.example.com|/|||function||true"},
        LocationCase{"http://app.example.com:80/web/",
                     "http:|app.example.com|app.example.com|http://app.example.com:80/web/|"
                     "http://app.example.com|/web/|||function||true"},
        LocationCase{
            "https://app.example.com:8443/web/app",
            "https:|app.example.com:8443|app.example.com|https://app.example.com:8443/web/app|"
            "https://app.example.com:8443|/web/app|||function||true"},
        LocationCase{"https://app.example.com/it's\\here';reporter.report('injected');'",
                     "https:|app.example.com|app.example.com|"
                     "https://app.example.com/it's\\here';reporter.report('injected');'|"
                     "https://app.example.com|/"
                     "it's\\here';reporter.report('injected');'|||function||true"}));

TEST_F(JsEngineHostTest, AConfiguredUrlThatIsNotAbsoluteFailsStart) {
    url_ = "not a url";
    loader_->SetScript("reporter.report('ran');");
    // The bad URL surfaces during the start and reaches the caller through the task. As after a
    // throwing script, the host remains in Starting until the fixture's destructor stops it.
    EXPECT_THROW(Await(StartOnLoop()), plat::FormatException);
    EXPECT_EQ(host_->CurrentState(), State::Starting);
}

}  // namespace
}  // namespace LinkdeckSession::JavascriptEngine::Testing
