/*
 * Checks the in-memory web view through its public calls, with routes standing in for the network
 * and a clock moved by hand. The fixture supplies the view, the logs of events and notifications,
 * and Load and Drain, which let posted work run before a test looks at the result. Most navigation
 * tests set routes, load an address and compare the log. The last two tests need no view and check
 * the script scanner and the reference resolver from tables.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include <plat/Exception.h>

#include "WebViewFixture.h"

namespace plat::webview::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kA = "https://app.example/";
// Also what the relative reference "/b" resolves to against kA, which the redirect and location
// tests rely on.
constexpr const char* kB = "https://app.example/b";

// One navigation and the exact event log it must leave. cancelAt names the hop to be cancelled
// when its starting event is raised; the log then stops at that event, with neither a request nor
// a completion after it.
struct RouteCase {
    const char* name;
    std::vector<std::pair<std::string, Route>> routes;
    std::string navigate;
    std::string cancelAt;
    std::vector<std::string> expected;
};

class RouteSequenceTest : public WebViewTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteSequenceTest, RaisesTheRouteEventsInOrder) {
    for (const auto& [uri, route] : GetParam().routes) {
        view->SetRoute(uri, route);
    }
    // Has to be set before the load, since the cancelling happens while the events are being
    // raised.
    cancelAt = GetParam().cancelAt;
    Load(GetParam().navigate);
    EXPECT_EQ(events, GetParam().expected);
}

// The rows pin down which events each outcome has. An unsuccessful answer still ends in completed
// with false, whereas a failed route ends in failed and has no completed event. Blank and packaged
// pages raise no requested event, and a redirect repeats starting and requested for the new
// address but completes only once.
INSTANTIATE_TEST_SUITE_P(
    Routes, RouteSequenceTest,
    ::testing::Values(
        RouteCase{"Document", {{kA, Route::Document("<p>hi</p>")}}, kA, "",
                  {"starting https://app.example/", "requested https://app.example/",
                   "completed https://app.example/ true Unknown"}},
        RouteCase{"Unsuccessful", {{kA, Route::Unsuccessful(WebErrorStatus::NotFound)}}, kA, "",
                  {"starting https://app.example/", "requested https://app.example/",
                   "completed https://app.example/ false NotFound"}},
        RouteCase{"Failed", {{kA, Route::Failed(WebErrorStatus::CannotConnect)}}, kA, "",
                  {"starting https://app.example/", "requested https://app.example/",
                   "failed https://app.example/ CannotConnect"}},
        RouteCase{"RedirectChain", {{kA, Route::Redirect("/b")}, {kB, Route::Document("")}}, kA, "",
                  {"starting https://app.example/", "requested https://app.example/",
                   "starting https://app.example/b", "requested https://app.example/b",
                   "completed https://app.example/b true Unknown"}},
        RouteCase{"CancelAtFirstHop", {{kA, Route::Document("")}}, kA, kA,
                  {"starting https://app.example/"}},
        RouteCase{"CancelAtLaterHop", {{kA, Route::Redirect(kB)}, {kB, Route::Document("")}}, kA, kB,
                  {"starting https://app.example/", "requested https://app.example/",
                   "starting https://app.example/b"}},
        RouteCase{"BlankHasNoResourceRequest", {}, "about:blank", "",
                  {"starting about:blank", "completed about:blank true Unknown"}},
        RouteCase{"UnknownHost", {}, "https://nowhere.example/", "",
                  {"starting https://nowhere.example/", "requested https://nowhere.example/",
                   "completed https://nowhere.example/ false HostNameNotResolved"}},
        RouteCase{"MissingPackagedPage", {}, "ms-appx-web:///missing.html", "",
                  {"starting ms-appx-web:///missing.html",
                   "completed ms-appx-web:///missing.html false NotFound"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The route redirects to itself, so the chain never ends by itself. Twenty hops are started; the
// next one is refused before its starting event, and the navigation completes with RedirectFailed.
TEST_F(WebViewTest, TheTwentyFirstHopEndsFalseRedirectFailed) {
    view->SetRoute(kA, Route::Redirect(kA));
    Load(kA);
    EXPECT_EQ(std::count(events.begin(), events.end(), "starting https://app.example/"), 20);
    EXPECT_EQ(events.back(), "completed https://app.example/ false RedirectFailed");
}

TEST_F(WebViewTest, ANewerNavigationSupersedesAHeldOneAndTheCancelledOneLeavesTheDocument) {
    view->SetRoute(kA, Route::Hold());
    view->SetRoute(kB, Route::Document("<script>external.notify('b')</script>"));
    // Leaves this navigation waiting on its held route, so the next load has something to
    // supersede.
    Load(kA);
    Load(kB);
    // The answer arrives after kB has taken over; its script must not run, hence only "b" among
    // the notes.
    view->ReleaseHeld(kA, Route::Document("<script>external.notify('a')</script>"));
    Drain();
    EXPECT_EQ(events.back(), "completed https://app.example/b true Unknown");
    EXPECT_THAT(notes, ElementsAre("b"));

    // From here kA is cancelled at its starting event, so the loaded document stays kB even though
    // Source already shows the address that was asked for.
    cancelAt = kA;
    view->SetRoute(kA, Route::Document(""));
    Load(kA);
    EXPECT_EQ(view->DocumentUri(), kB);
    EXPECT_EQ(view->Source(), kA);  // kept as given
}

TEST_F(WebViewTest, EventsAreRaisedLaterNeverInsideTheCall) {
    view->Navigate("about:blank");
    // Nothing has been drained yet; an event raised inside Navigate would already be in the log.
    EXPECT_THAT(events, IsEmpty());
    Drain();
    // The starting and completed events of the blank page.
    EXPECT_EQ(events.size(), 2u);
}

// Objects added before a navigation go to the document it produces and are then used up, so they
// must be added again for each load.
TEST_F(WebViewTest, ObjectsReachOnlyTheDocumentOfTheirNavigation) {
    view->SetRoute(kA, Route::Document("<script>var seen = typeof one + ' ' + one.name;</script>"));
    view->AddWebAllowedObject("one", NewBeacon("first"));
    Load(kA);
    EXPECT_THAT(view->DocumentObjects(), ElementsAre("one"));
    EXPECT_EQ(Eval("seen"), "object first");

    // The same page without adding the object again: the list is empty and the global is
    // undefined.
    Load(kA);
    EXPECT_THAT(view->DocumentObjects(), IsEmpty());
    EXPECT_EQ(Eval("typeof one"), "undefined");

    view->AddWebAllowedObject("two", NewBeacon("2"));
    view->AddWebAllowedObject("three", NewBeacon("3"));
    Load("https://nowhere.example/");  // the error document takes them
    EXPECT_THAT(view->DocumentObjects(), ElementsAre("two", "three"));
}

// A call into the page with the text it must return. When failure is not zero the call must throw
// that code instead, and expected is then a part of the message; an empty one matches any message,
// leaving only the code checked.
struct EvalCase {
    const char* name;
    std::string function;
    std::vector<std::string> args;
    std::string expected;  // or the failure's code in hex
    std::int32_t failure = 0;
};

class EvalTest : public WebViewTest, public ::testing::WithParamInterface<EvalCase> {};

TEST_P(EvalTest, GivesTheResultTextOrTheFailureCode) {
    view->SetRoute(kA, Route::Document("<script>function join(a, b) { return a + '-' + b; }"
                                       "var notAFunction = 1;</script>"));
    Load(kA);
    // The result is ready only after the drain, so it must not be read before it.
    auto result = view->InvokeScriptAsync(GetParam().function, GetParam().args);
    Drain();
    if (GetParam().failure == 0) {
        EXPECT_EQ(result.Get(), GetParam().expected);
        return;
    }
    try {
        static_cast<void>(result.Get());
        // Reached only if Get returned normally, which is itself the error in a failure case.
        FAIL() << "no failure";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.HResult(), GetParam().failure);
        EXPECT_THAT(e.Message(), ::testing::HasSubstr(GetParam().expected));
    }
}

// The object literal is in parentheses so that it parses as an expression and not as an empty
// block. A missing global read by eval is a script error that names it, while a function name that
// is unknown, or that belongs to a number, gives kUnknownName.
INSTANTIATE_TEST_SUITE_P(
    Results, EvalTest,
    ::testing::Values(EvalCase{"Text", "eval", {"'a' + 'b'"}, "ab"},
                      EvalCase{"Boolean", "eval", {"1 < 2"}, "true"},
                      EvalCase{"Number", "eval", {"1 + 2"}, "3"},
                      EvalCase{"Undefined", "eval", {"undefined"}, ""},
                      EvalCase{"Null", "eval", {"null"}, ""},
                      EvalCase{"Object", "eval", {"({})"}, "[object Object]"},
                      EvalCase{"Function", "join", {"x", "y"}, "x-y"},
                      EvalCase{"Throw", "eval", {"throw new Error('boom')"}, "boom", kScriptError},
                      EvalCase{"MissingGlobal", "eval", {"linkdeckLoaded"}, "linkdeckLoaded", kScriptError},
                      EvalCase{"UnknownFunction", "nothing", {}, "", kUnknownName},
                      EvalCase{"NotAFunction", "notAFunction", {}, "", kUnknownName}),
    [](const auto& info) { return std::string(info.param.name); });

// The set failure hits just the first of two queued calls, yet both texts are recorded in Evals.
TEST_F(WebViewTest, AFailureSetByTheTestComesBackOnce) {
    Load("about:blank");
    view->FailNextInvokeScript(kUnknownName);
    auto failed = view->InvokeScriptAsync("eval", {"1"});
    auto next = view->InvokeScriptAsync("eval", {"1"});
    Drain();
    EXPECT_THROW(static_cast<void>(failed.Get()), PlatformException);
    EXPECT_EQ(next.Get(), "1");
    EXPECT_THAT(view->Evals(), ElementsAre("1", "1"));
}

TEST_F(WebViewTest, ACallOffTheViewsThreadFailsWrongThread) {
    std::int32_t code = 0;
    std::thread other([&] {
        // Caught inside the thread, because an exception leaving a std::thread function ends the
        // process. The code is read only after the join, so it needs no lock.
        try {
            view->Navigate("about:blank");
        } catch (const PlatformException& e) {
            code = e.HResult();
        }
    });
    other.join();
    EXPECT_EQ(code, kWrongThread);
}

// At 999 ms nothing may have fired: the 500 ms timer was cleared and the other is due at 1000. One
// more millisecond gives the first tick.
TEST_F(WebViewTest, TimersFireOnTheClockAndNeverAfterTheirDocumentWasReplaced) {
    view->SetRoute(kA, Route::Document(
        "<script>setTimeout(() => external.notify('tick'), 1000);"
        "var gone = setTimeout(() => external.notify('cleared'), 500); clearTimeout(gone);</script>"));
    view->SetRoute(kB, Route::Document("<script>setTimeout(n => external.notify('late ' + n), 1000, 7)</script>"));
    Load(kA);
    clock->Advance(std::chrono::milliseconds(999));
    Drain();
    EXPECT_THAT(notes, IsEmpty());
    clock->Advance(std::chrono::milliseconds(1));
    Drain();
    EXPECT_THAT(notes, ElementsAre("tick"));

    Load(kB);
    // Both pages set a timer for 1000 ms from now. After advancing 2000 ms only the one from the
    // new kA document may fire, giving a second tick and no "late 7".
    Load(kA);  // replaces kB before its timer is due
    clock->Advance(std::chrono::milliseconds(2000));
    Drain();
    EXPECT_THAT(notes, ElementsAre("tick", "tick"));
}

// The same native object is given to two successive documents. The first page's listener must be
// gone after the reload, so one handler remains and a single raise gives one note, not two.
TEST_F(WebViewTest, AfterAReloadANativeRaiseReachesOnlyTheNewPage) {
    auto beacon = std::make_shared<Beacon>("b");
    view->SetRoute(kA, Route::Document(
        "<script>var page = (globalThis.n = (globalThis.n || 0) + 1);"
        "beacon.addEventListener('fired', e => external.notify('page ' + e.detail[0]));</script>"));
    view->AddWebAllowedObject("beacon", jsengine::NativeObject::Of(beacon));
    Load(kA);
    view->AddWebAllowedObject("beacon", jsengine::NativeObject::Of(beacon));
    Load(kA);
    EXPECT_EQ(beacon->Fired.HandlerCount(), 1u);
    beacon->Fired.Raise("x");
    Drain();
    EXPECT_THAT(notes, ElementsAre("page x"));
}

TEST_F(WebViewTest, ADeferredResourceRequestHoldsTheNavigationAndAResponseReplacesTheFetch) {
    view->SetRoute(kA, Route::Document("<p>never</p>"));
    // Kept outside the handler, because a deferral that is dropped counts as completed and the
    // navigation would not wait.
    Deferral deferral;
    view->WebResourceRequested.Add([&](WebResourceRequestedEventArgs& e) {
        deferral = e.GetDeferral();
        e.Response = WebResourceResponse{403, "text/plain", ""};
    });
    Load(kA);
    // The handler has already returned, but with the deferral open the log stops at the request.
    EXPECT_THAT(events, ElementsAre("starting https://app.example/", "requested https://app.example/"));
    deferral.Complete();
    Drain();
    // The 403 set by the handler decides the outcome, not the route, which would have loaded
    // successfully.
    EXPECT_EQ(events.back(), "completed https://app.example/ false Forbidden");
}

TEST_F(WebViewTest, ADroppedDeferralCountsAsCompletedAndAResponseServesTheDocument) {
    view->WebResourceRequested.Add([](WebResourceRequestedEventArgs& e) {
        // The returned deferral is destroyed at the end of this statement, which releases it; the
        // navigation goes on without a Complete call.
        static_cast<void>(e.GetDeferral());
        // No route is set for this address, so the document can only come from this response, and
        // its content type makes the body run as a script.
        e.Response = WebResourceResponse{200, "text/javascript", "external.notify('served')"};
    });
    Load(kA);
    EXPECT_EQ(events.back(), "completed https://app.example/ true Unknown");
    EXPECT_THAT(notes, ElementsAre("served"));
}

// The limit is inclusive: a body of exactly kMaxDocumentBytes loads, and one byte more ends the
// navigation with UnexpectedServerError.
TEST_F(WebViewTest, ABodyOverTheLimitDoesNotLoad) {
    view->SetRoute(kA, Route::Document(std::string(kMaxDocumentBytes + 1, ' ')));
    view->SetRoute(kB, Route::Document(std::string(kMaxDocumentBytes, ' ')));
    Load(kA);
    EXPECT_EQ(events.back(), "completed https://app.example/ false UnexpectedServerError");
    Load(kB);
    EXPECT_EQ(events.back(), "completed https://app.example/b true Unknown");
}

// Follows one page through the whole window. Log arguments are joined with a space, the script
// calling missing() leaves one page error without stopping the script after it, and the upper-case
// tag is still recognised.
TEST_F(WebViewTest, TheWindowNotifiesNavigatesLogsAndRecordsPageErrors) {
    view->SetRoute(kA, Route::Document(
        "<SCRIPT type='text/javascript'>console.log('hello', 1); console.error('bad');"
        "external.notify(location.href);</script><script>missing();</script>"
        "<script>setTimeout(() => { location.href = '/b'; }, 0);</script>"));
    view->SetRoute(kB, Route::Document("<script>location.assign('about:blank')</script>"));
    std::vector<std::string> callers;
    view->ScriptNotify.Add([&](const ScriptNotifyEventArgs& e) { callers.push_back(e.CallingUri); });
    Load(kA);
    EXPECT_EQ(events.back(), "completed https://app.example/ true Unknown");
    EXPECT_THAT(notes, ElementsAre(kA));
    EXPECT_THAT(callers, ElementsAre(kA));
    EXPECT_THAT(view->ConsoleLines(), ElementsAre(ConsoleLine{"log", "hello 1"}, ConsoleLine{"error", "bad"}));
    ASSERT_EQ(view->PageErrors().size(), 1u);
    EXPECT_THAT(view->PageErrors()[0], ::testing::HasSubstr("missing"));

    // Even a zero delay waits for the clock. Advancing by nothing fires the timer, which moves to
    // kB, whose script in turn moves to the blank page; Hops lists all three.
    clock->Advance(std::chrono::milliseconds(0));
    Drain();
    EXPECT_EQ(view->DocumentUri(), "about:blank");
    EXPECT_THAT(view->Hops(), ElementsAre(kA, kB, "about:blank"));
}

// A frame navigation answers false only when a handler cancels it. A permission is denied unless a
// handler allows it, so Media, which the handler ignores, ends as Deny.
TEST_F(WebViewTest, FramesAndPermissionsAnswerAfterTheHandlers) {
    view->FrameNavigationStarting.Add([](NavigationStartingEventArgs& e) { e.Cancel = e.Uri == "https://evil/"; });
    view->PermissionRequested.Add([](PermissionRequestedEventArgs& e) {
        if (e.PermissionType == WebViewPermissionType::PointerLock) {
            e.Allow();
        }
    });
    auto foreign = view->NavigateFrame("https://evil/");
    auto own = view->NavigateFrame(kA);
    auto lock = view->RequestPermission(WebViewPermissionType::PointerLock);
    auto media = view->RequestPermission(WebViewPermissionType::Media);
    // The handlers run during this drain, so the four answers can be read only afterwards.
    Drain();
    EXPECT_FALSE(foreign.Get());
    EXPECT_TRUE(own.Get());
    EXPECT_EQ(lock.Get(), WebViewPermissionState::Allow);
    EXPECT_EQ(media.Get(), WebViewPermissionState::Deny);
    EXPECT_THAT(events, IsEmpty());  // frames are no main-page navigation
}

// The scan follows tags, not script syntax: a closing tag inside a string literal ends the script,
// leaving "var s = '". Tag names ignore case, a longer name such as scripts does not match, an
// unclosed element yields nothing, and an element with only a src yields an empty entry.
TEST(InlineScriptsTest, ScansInlineScriptElements) {
    const struct {
        std::string html;
        std::vector<std::string> scripts;
    } cases[] = {
        {"<p>no scripts</p>", {}},
        {"<script>a()</script><script>b()</script>", {"a()", "b()"}},
        {"<SCRIPT>up()</ScRiPt >", {"up()"}},
        {"<script type=\"module\" defer>attrs()</script>", {"attrs()"}},
        {"<script>var s = '</script>';</script>", {"var s = '"}},
        {"<script>unclosed()", {}},
        {"<scripts>x</scripts><script>y</script>", {"y"}},
        {"<script", {}},
        {"<script src='x.js'></script>", {""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InlineScripts(c.html), c.scripts) << c.html;
    }
}

// The base's query and fragment are dropped unless the reference leaves them in force: "z"
// replaces the last path segment and gives /x/z, "?r" keeps the path /x/y, and "#g" keeps the
// query too. A reference starting with two slashes takes only the scheme from the base, and a base
// without a path resolves as if it ended in a slash.
TEST(ResolveReferenceTest, ResolvesAgainstTheHop) {
    const struct {
        const char* base;
        const char* reference;
        const char* expected;
    } cases[] = {
        {"https://a.example/x/y?q#f", "https://b.example/", "https://b.example/"},
        {"https://a.example/x/y?q#f", "/z", "https://a.example/z"},
        {"https://a.example/x/y?q#f", "z", "https://a.example/x/z"},
        {"https://a.example", "z", "https://a.example/z"},
        {"https://a.example/x/y?q#f", "?r", "https://a.example/x/y?r"},
        {"https://a.example/x/y?q#f", "#g", "https://a.example/x/y?q#g"},
        {"https://a.example/x", "//c.example/p", "https://c.example/p"},
    };
    for (const auto& c : cases) {
        // The base and reference are printed on a mismatch, since the rows have no names of their
        // own.
        EXPECT_EQ(ResolveReference(c.base, c.reference), c.expected) << c.base << " + " << c.reference;
    }
}

}  // namespace
}  // namespace plat::webview::testing
