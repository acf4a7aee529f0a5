/*
 * Drives a real Linkdeck host over an in-memory web view and checks which navigations it cancels,
 * when it reloads a page whose script did not run, what it reports and which native objects pages
 * get. A test sets routes on the view, calls Start to create the host and load the first page,
 * then navigates further with Load. Handlers run when the manual loop is drained, and timers move
 * only with the manual clock, so nothing waits in real time. Results are read from the recorded
 * starts, the loaded answers, the log and the error reports, which all belong to the fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <plat/Clock.h>
#include <plat/ManualLoop.h>
#include <plat/appmodel/PackagedFiles.h>
#include <plat/jsengine/ScriptClass.h>
#include <plat/net/NetworkInformation.h>
#include <plat/ui/CoreDispatcher.h>
#include <plat/webview/InMemoryWebView.h>

#include "Common/Testing/RecordingErrorReporting.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"
#include "LinkdeckPwa/Linkdeck.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "Support/BlockedState.h"
#include "Support/MainDispatcher.h"

namespace LinkdeckPwa {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using plat::webview::InMemoryWebView;
using plat::webview::Route;
using plat::webview::WebErrorStatus;
using plat::webview::WebViewPermissionState;
using plat::webview::WebViewPermissionType;
using namespace std::chrono_literals;

// Has no trailing slash. Several expectations depend on that: the view reports this exact text as
// document address, and the validation cases append characters directly to the host name.
constexpr const char* kWebUrl = "https://app.example";
constexpr const char* kOffline = "ms-appx-web:///offline.html";
constexpr const char* kComingSoon = "ms-appx-web:///soon.html";
// Defines the global that the host's script check looks for. A page at the web URL without it is
// taken as one whose script never ran, and is loaded a second time.
constexpr const char* kLoadedPage = "<script>var linkdeckLoaded = true;</script>";

// A web object with one method, to see which page calls it.
class Echo {
public:
    explicit Echo(std::string name) : name_(std::move(name)) {}
    std::string Say(std::string text) { return name_ + ":" + text; }

private:
    std::string name_;
};

// Arguments provider that never raises ArgsLoaded: it drops the delegate and hands back an empty
// token. The only state is the flag set by OnLoadStarted, which lets a test see that the host
// announced a load.
class HeldArguments final : public WebObjects::IInitArgsProvider {
public:
    void AddArg(std::shared_ptr<WebObjects::InitArgument>) override {}
    bool IsWaitingForLoad() override { return waiting; }
    void OnLoadStarted() override { waiting = true; }
    plat::EventToken add_ArgsLoaded(WebObjects::ArgsLoadedDelegate) override { return {}; }
    void remove_ArgsLoaded(plat::EventToken) override {}
    bool waiting = false;
};

class HostTest : public ::testing::Test {
protected:
    // The class registry is a single shared instance, so the test's own class is added under a
    // once_flag, however many fixtures are built. The two objects go into the dictionary before
    // any test body runs, in the order the DocumentObjects checks expect.
    HostTest() {
        RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
        static std::once_flag once;
        std::call_once(once, [] {
            // Script calls the method as Echo although the C++ function is Say. On the object
            // named "first", Echo("one") answers "first:one", so the text shows which instance was
            // reached.
            plat::jsengine::ScriptClass<Echo>(plat::jsengine::ClassRegistry::Instance(), "Tests.Echo")
                .Method("Echo", &Echo::Say);
        });
        objects.Insert("first", plat::jsengine::NativeObject::Of(std::make_shared<Echo>("first")));
        objects.Insert("second", plat::jsengine::NativeObject::Of(std::make_shared<Echo>("second")));
    }
    ~HostTest() override {
        // An attempt that saw no completion holds the navigator until its time-out.
        clock->Advance(WebviewNavigator::URL_LOADING_TIMEOUT);
        Drain();
        // The host goes before the view it was created on, and both go while the loop, clock and
        // scoped replacements below are still alive, since members are destroyed only after this
        // body.
        host.reset();
        view.reset();
    }

    void Drain() { loop->RunUntilIdle(); }
    // Routes and extra dictionary objects must be in place before this call, because the first
    // page is already loaded by the Drain at its end. The loaded handler is added before the host
    // starts, so the first answer is recorded too.
    void Start(const std::string& webUrl = kWebUrl) {
        host = Linkdeck::Create(view, objects, kOffline, webUrl, kComingSoon, arguments);
        host->add_OnWebviewLoaded([this](std::optional<bool> external) { loaded.push_back(external); });
        host->Start();
        // After the host's handler, to see its answer; the first start is still to come.
        view->NavigationStarting.Add([this](plat::webview::NavigationStartingEventArgs& e) {
            starts.push_back(e.Uri + (e.Cancel ? " cancelled" : ""));
        });
        Drain();
    }
    // Drains before returning, so a check that follows sees the outcome of the navigation and not
    // a half-finished one.
    void Load(const std::string& uri) {
        view->Navigate(uri);
        Drain();
    }
    // Compares whole lines, including the method name in front. A line that merely contains the
    // text is not counted, so an expected count of 0 says nothing about differently worded lines.
    [[nodiscard]] long Count(const std::string& line) const {
        const auto texts = log->Texts();
        return std::count(texts.begin(), texts.end(), line);
    }
    [[nodiscard]] std::vector<Brindlewave::Testing::LoggedLine> Critical() const {
        std::vector<Brindlewave::Testing::LoggedLine> lines;
        for (const auto& line : log->Lines()) {
            if (line.level == Brindlewave::UiCommon::level_enum::critical) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Declaration order matters from here on: the loop comes before the scope and dispatcher built
    // on it, and the clock before the default-clock scope and the view. Destruction runs in
    // reverse, so each scope ends before its own reference to the replaced object is dropped.
    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<Brindlewave::Testing::RecordingErrorReporting> reports =
        std::make_shared<Brindlewave::Testing::RecordingErrorReporting>();
    Brindlewave::Testing::ScopedErrorReporter reporting{reports};
    std::shared_ptr<plat::ManualLoop> loop = plat::ManualLoop::Create();
    plat::SyncContextScope scope{loop};
    Testing::ScopedMainDispatcher main{std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
        std::make_shared<plat::ui::CoreDispatcher>(loop))};
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock defaultClock{clock};
    plat::net::ScopedNetworkInformation network{std::make_shared<plat::net::InMemoryNetworkInformation>()};
    plat::appmodel::ScopedPackageRoot package{LINKDECKPWA_TEST_DATA "/package"};
    Testing::ScopedBlockedState blocked;
    // Shares the fixture's clock, which is why advancing that clock also fires a page's timers.
    std::shared_ptr<InMemoryWebView> view = InMemoryWebView::Create({clock, nullptr, {}});
    std::shared_ptr<HeldArguments> arguments = std::make_shared<HeldArguments>();
    plat::jsengine::NativeObjectDictionary objects;
    std::shared_ptr<Linkdeck> host;
    std::vector<std::string> starts;
    // Three answers are possible: true for an external page that loaded, false for one that
    // completed without success, and no value where the host makes no such statement.
    std::vector<std::optional<bool>> loaded;
};

struct ValidationCase {
    const char* name;
    std::string uri;
    bool allowed;
};

class ValidationTest : public HostTest, public ::testing::WithParamInterface<ValidationCase> {};

// Start leaves a good document in place first, so a refused address can be told from a loaded one:
// after a refusal that first document must still be showing. An allowed address must leave neither
// a critical line nor an error report.
TEST_P(ValidationTest, LetsThroughOnlyTheWebApplicationAndThePackagedContent) {
    view->SetRoute(kWebUrl, Route::Document(kLoadedPage));
    Start();
    Load(GetParam().uri);
    // The host's message carries the address trimmed and in lower case, while the recorded start
    // keeps the original spelling. For "  about:blank  " the first non-blank is at 2 and the last
    // at 12, so 12 - 2 + 1 = 11 characters remain.
    const std::string lowered = [&] {
        std::string text = GetParam().uri;
        // The parameter is unsigned char because tolower is undefined for negative values other
        // than EOF, which a plain char could produce.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        const auto first = text.find_first_not_of(' ');
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    }();
    if (GetParam().allowed) {
        EXPECT_EQ(starts.back(), GetParam().uri);
        EXPECT_THAT(view->DocumentObjects(), ElementsAre("first", "second"));
        EXPECT_THAT(Critical(), IsEmpty());
        EXPECT_THAT(reports->Errors(), IsEmpty());
        return;
    }
    EXPECT_EQ(starts.back(), GetParam().uri + " cancelled");
    EXPECT_EQ(view->DocumentUri(), kWebUrl);
    const std::string message = "Security Issue: Navigation attempted to a different host: " + lowered;
    const auto critical = Critical();
    // Has to be fatal, as the next check indexes the first element.
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].line, "HandleNavigationSecurity() " + message);
    // The reporter gets the same message as the log but without the method name in front, under
    // the category "WebView".
    EXPECT_THAT(reports->Errors(), ElementsAre(Brindlewave::Testing::RecordingErrorReporting::Error{"WebView", message}));
}

// Beginning with the web URL is not enough: the text must end there or go on with '/', '?' or '#'.
// After '@' the real host would be evil.example, with app.example reduced to user information, and
// even the default port 443 is refused when written out. about:blank has to match as a whole once
// trimmed and lower-cased, so "about:blank#x" fails while "ABOUT:BLANK" passes.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ValidationTest,
    ::testing::Values(ValidationCase{"WebUrl", "https://app.example", true},
                      ValidationCase{"Slash", "https://app.example/", true},
                      ValidationCase{"Path", "https://app.example/inbox", true},
                      ValidationCase{"Query", "https://app.example?x=1", true},
                      ValidationCase{"Fragment", "https://app.example#top", true},
                      ValidationCase{"Letters", "https://app.examplex", false},
                      ValidationCase{"At", "https://app.example@evil.example/", false},
                      ValidationCase{"Backslash", "https://app.example\\evil", false},
                      ValidationCase{"Port", "https://app.example:443/", false},
                      ValidationCase{"LongerHost", "https://app.example.evil.example/", false},
                      ValidationCase{"BlankInCapitals", "ABOUT:BLANK", true},
                      ValidationCase{"BlankWithBlanks", "  about:blank  ", true},
                      ValidationCase{"BlankWithFragment", "about:blank#x", false},
                      ValidationCase{"PackagedPage", "ms-appx-web:///offline.html", true},
                      ValidationCase{"Javascript", "javascript:alert(1)", false},
                      ValidationCase{"Data", "data:text/html,hi", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The configured address ends in a slash and the route does not, so the page is found only if the
// host drops the slash but keeps the capitals. The last count shows that the script check also
// recognises the page despite its capitals.
TEST_F(HostTest, AWebUrlWithCapitalsStillLetsItsOwnPagesThrough) {
    view->SetRoute("https://App.Example/Home", Route::Document(kLoadedPage));
    Start("https://App.Example/Home/");
    EXPECT_EQ(view->DocumentUri(), "https://App.Example/Home");
    EXPECT_THAT(view->DocumentObjects(), ElementsAre("first", "second"));
    EXPECT_THAT(reports->Errors(), IsEmpty());
    EXPECT_EQ(Count("RecoverFromNoJs() JS loaded=true"), 1);
}

// The starting event is raised for each hop of a redirect, so the host judges the target as well
// as the address first asked for. Cancelling the second hop ends the whole navigation, hence no
// document at all and a single report.
TEST_F(HostTest, ARedirectToAForeignHostIsCancelledAtItsSecondHop) {
    view->SetRoute(kWebUrl, Route::Redirect("https://evil.example/"));
    view->SetRoute("https://evil.example/", Route::Document("<script>external.notify('pwned')</script>"));
    Start();
    EXPECT_THAT(starts, ElementsAre(kWebUrl, "https://evil.example/ cancelled"));
    EXPECT_EQ(view->DocumentsLoaded(), 0u);
    EXPECT_EQ(reports->Errors().size(), 1u);
}

// Both frame results are read after the Drain that settles them. The one report belongs to the
// foreign frame; the frame under the web URL adds none.
TEST_F(HostTest, FramesAreValidatedAndGetNoObjects) {
    view->SetRoute(kWebUrl, Route::Document(kLoadedPage));
    Start();
    auto foreign = view->NavigateFrame("https://ads.example/");
    auto own = view->NavigateFrame("https://app.example/frame");
    Drain();
    EXPECT_FALSE(foreign.Get());
    EXPECT_TRUE(own.Get());
    EXPECT_EQ(reports->Errors().size(), 1u);
    Load("about:blank");  // objects offered by a frame start would show up here twice
    EXPECT_THAT(view->DocumentObjects(), ElementsAre("first", "second"));
}

// Two starts are the first load plus one reload; the second failure is reported and does not cause
// a third. The objects still appear once each after the reload. The category here is "Webview",
// spelled differently from the one for refused navigations, and the comparison is exact.
TEST_F(HostTest, APageWhoseScriptNeverRanIsReloadedOnceThenReported) {
    view->SetRoute(kWebUrl, Route::Document("<p>no script</p>"));
    Start();
    EXPECT_THAT(starts, ElementsAre(kWebUrl, kWebUrl));
    EXPECT_THAT(view->DocumentObjects(), ElementsAre("first", "second"));
    EXPECT_EQ(Count("RecoverFromNoJs() Reloading"), 1);
    EXPECT_EQ(Count("RecoverFromNoJs() Already reloaded once, still fails, giving up"), 1);
    EXPECT_THAT(reports->Errors(),
                ElementsAre(Brindlewave::Testing::RecordingErrorReporting::Error{"Webview", "JS load failed"}));
    EXPECT_TRUE(arguments->waiting);
}

// A variable that exists and holds false counts as an answer: it is logged, and the single start
// shows that no reload follows.
TEST_F(HostTest, APageThatSaysItDidNotLoadIsNotReloaded) {
    view->SetRoute(kWebUrl, Route::Document("<script>var linkdeckLoaded = false;</script>"));
    Start();
    EXPECT_EQ(Count("RecoverFromNoJs() JS loaded=false"), 1);
    EXPECT_THAT(starts, ElementsAre(kWebUrl));
}

// Uses the same scriptless page that is reloaded in the test above. Only the error of the script
// call differs, so the reload depends on the kind of failure and not on failure as such.
TEST_F(HostTest, ARecoveryCallFailingOtherwiseIsLoggedAndNothingReloads) {
    view->SetRoute(kWebUrl, Route::Document("<p>no script</p>"));
    view->FailNextInvokeScript(plat::webview::kUnknownName);
    Start();
    EXPECT_THAT(starts, ElementsAre(kWebUrl));
    EXPECT_EQ(Count("RecoverFromNoJs() Reloading"), 0);
    EXPECT_THAT(reports->Errors(), IsEmpty());
}

TEST_F(HostTest, OnlyTheWebUrlItselfIsCheckedForItsScript) {
    view->SetRoute(kWebUrl, Route::Document(kLoadedPage));
    view->SetRoute("https://app.example/", Route::Document(kLoadedPage));
    view->SetRoute("https://app.example/x", Route::Document("<p></p>"));
    Start();
    // Taken after Start because loading the first page already runs the check once. The page at /x
    // adds nothing although it lacks the variable, while the form with a trailing slash counts as
    // the web URL and adds one.
    const std::size_t evals = view->Evals().size();
    Load("https://app.example/x");
    EXPECT_EQ(view->Evals().size(), evals);
    Load("https://app.example/");
    EXPECT_EQ(view->Evals().size(), evals + 1);
}

// Five navigations, counting the one in Start, give five answers in order. The connection failure
// yields no value, whereas NotFound reaches the completed handler and yields false.
TEST_F(HostTest, OnWebviewLoadedTellsWhetherAnExternalPageLoaded) {
    view->SetRoute(kWebUrl, Route::Document(kLoadedPage));
    view->SetRoute("https://app.example/failed", Route::Failed(WebErrorStatus::CannotConnect));
    view->SetRoute("https://app.example/gone", Route::Unsuccessful(WebErrorStatus::NotFound));
    Start();
    Load("https://app.example/failed");
    Load(kOffline);  // missing: packaged pages are no external pages, loaded or not
    Load("ms-appx-web:///app.html");
    Load("https://app.example/gone");
    EXPECT_THAT(loaded, ElementsAre(std::optional<bool>(true), std::nullopt, std::nullopt, std::nullopt,
                                    std::optional<bool>(false)));
    EXPECT_EQ(Count("_webhost_NavigationFailed() _webhost_NavigationFailed: https://app.example/failed error: CannotConnect"), 1);
    EXPECT_EQ(Count("_webhost_NavigationCompleted() _webhost_NavigationCompleted: uri=https://app.example/gone, "
                    "error=NotFound, success: False, webUrlPath=https://app.example"), 1);
}

// The requests are answered through the loop, so their results are read only after the Drain.
TEST_F(HostTest, GrantsPointerLockAndNothingElse) {
    view->SetRoute(kWebUrl, Route::Document(kLoadedPage));
    Start();
    auto pointer = view->RequestPermission(WebViewPermissionType::PointerLock);
    auto media = view->RequestPermission(WebViewPermissionType::Media);
    auto location = view->RequestPermission(WebViewPermissionType::Geolocation);
    Drain();
    EXPECT_EQ(pointer.Get(), WebViewPermissionState::Allow);
    EXPECT_EQ(media.Get(), WebViewPermissionState::Deny);
    EXPECT_EQ(location.Get(), WebViewPermissionState::Deny);
}

// The fixture's own handler stays subscribed and records the foreign start without "cancelled",
// which shows that the host no longer interferes. Pointer lock is now denied because nobody
// answers the request, and the single loaded entry dates from Start.
TEST_F(HostTest, AfterStopNoHandlerRuns) {
    view->SetRoute(kWebUrl, Route::Document(kLoadedPage));
    Start();
    host->Stop();
    Load("https://evil.example/");
    auto pointer = view->RequestPermission(WebViewPermissionType::PointerLock);
    Drain();
    EXPECT_EQ(starts.back(), "https://evil.example/");
    EXPECT_THAT(reports->Errors(), IsEmpty());
    EXPECT_EQ(pointer.Get(), WebViewPermissionState::Deny);
    EXPECT_EQ(loaded.size(), 1u);
}

// With two sets of handlers one foreign navigation is reported twice. Stop removes one set, so the
// next navigation adds one report: 2 + 1 = 3. Each Start therefore needs its own Stop.
TEST_F(HostTest, StartTwiceSubscribesTwiceAndStopTakesTheLatestSetOff) {
    view->SetRoute(kWebUrl, Route::Document(kLoadedPage));
    Start();
    host->Start();
    Drain();
    Load("https://evil.example/");
    EXPECT_EQ(reports->Errors().size(), 2u);
    host->Stop();
    Load("https://evil.example/again");
    EXPECT_EQ(reports->Errors().size(), 3u);
}

TEST_F(HostTest, ThePageBlocksTheAppThroughItsDictionaryObject) {
    // Must precede Start, which passes the dictionary to the host. Page and test share this
    // provider, so the script's assignment can be read back below.
    objects.Insert("AppBlockedStateProvider", plat::jsengine::NativeObject::Of(blocked.provider));
    view->SetRoute(kWebUrl, Route::Document(
        "<script>AppBlockedStateProvider.isAppBlocked = true; var linkdeckLoaded = true;</script>"));
    Start();
    EXPECT_TRUE(blocked.provider->IsAppBlocked());
    // Navigates again now that the app is blocked, which leads to the coming-soon page instead of
    // the web URL.
    host->Navigator()->Navigate();
    Drain();
    EXPECT_EQ(view->Hops().back(), kComingSoon);
    EXPECT_THAT(view->DocumentObjects(), ElementsAre("first", "second", "AppBlockedStateProvider"));
}

// The packaged page serves as the web URL itself, so it goes through the script check too. Its
// console line consists of the answers of both Echo objects, each with its own name in front.
TEST_F(HostTest, APackagedPageSeesTheDictionaryObjectsAsGlobals) {
    Start("ms-appx-web:///app.html");
    EXPECT_EQ(Count("RecoverFromNoJs() JS loaded=true"), 1);
    EXPECT_THAT(view->ConsoleLines(), ElementsAre(plat::webview::ConsoleLine{"log", "answers first:one,second:two"}));
    EXPECT_THAT(view->PageErrors(), IsEmpty());
}

TEST_F(HostTest, TheOfflinePagesRetryBringsTheWebApplicationBack) {
    view->SetRoute(kWebUrl, Route::Unsuccessful(WebErrorStatus::HostNameNotResolved));
    Start();
    clock->Advance(0ms);  // the offline page's timer
    Drain();
    EXPECT_EQ(view->DocumentUri(), kOffline);
    EXPECT_THAT(view->DocumentObjects(), ElementsAre("first", "second"));

    // The route is replaced before the clock moves, because the retry fetches whatever is set when
    // the delay runs out. The success line counted below can only come from that second attempt.
    view->SetRoute(kWebUrl, Route::Document(kLoadedPage));
    clock->Advance(WebviewNavigator::OFFLINE_PAGE_LOADING_DELAY);
    Drain();
    EXPECT_EQ(view->DocumentUri(), kWebUrl);
    EXPECT_EQ(Count("NavigateToWebsiteInternal() Navigation to https://app.example: Success"), 1);
    EXPECT_EQ(Count("RecoverFromNoJs() JS loaded=true"), 1);
}

}  // namespace
}  // namespace LinkdeckPwa
