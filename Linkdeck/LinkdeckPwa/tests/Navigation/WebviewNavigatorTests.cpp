/*
 * Drives a web view navigator through load, failure, time-out, retry and blocked states without
 * real time or a real page. Navigate starts an attempt on a manually run loop; the test then
 * completes the stub view or advances the manual clock, drains the loop, and compares the list of
 * addresses the view was sent to. When an attempt fails, the offline page is shown, and a network
 * change or a message from that page can start the next attempt. Log lines are counted to see
 * which path was taken.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <plat/Clock.h>
#include <plat/ManualLoop.h>
#include <plat/TaskCompletionSource.h>
#include <plat/net/NetworkInformation.h>
#include <plat/ui/CoreDispatcher.h>

#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"
#include "LinkdeckPwa/WebviewNavigator.h"
#include "Support/BlockedState.h"
#include "Support/MainDispatcher.h"
#include "Support/StubWebView.h"

namespace LinkdeckPwa {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

constexpr const char* kBase = "https://app.example";
constexpr const char* kOffline = "ms-appx-web:///offline.html";
constexpr const char* kComingSoon = "ms-appx-web:///soon.html";

class WebviewNavigatorTest : public ::testing::Test {
protected:
    // An attempt waits for its completion or its time-out, holding the navigator; a test
    // clock that stops short of the time-out must let it end.
    ~WebviewNavigatorTest() override {
        view->Complete(true);
        Drain();
    }

    // Queued work runs here, on the test's own thread, so a test drains before it looks at the
    // view or the log.
    void Drain() { loop->RunUntilIdle(); }

    // Compares whole lines: a text that merely contains `line` is not counted.
    [[nodiscard]] long Count(const std::string& line) const {
        const auto texts = log->Texts();
        return std::count(texts.begin(), texts.end(), line);
    }

    // Shows the offline page after an attempt that timed out.
    void FallBackToOffline() {
        navigator->Navigate();
        Drain();
        // The drain before this lets the attempt arm its time-out before the clock moves; the one
        // after lets the fallback run.
        clock->Advance(WebviewNavigator::URL_LOADING_TIMEOUT);
        Drain();
        ASSERT_THAT(view->navigations, ElementsAre(kBase, kOffline));
    }

    // Changes the network `times` times on the layer's thread; returns once the navigator has
    // seen every change (its handler runs before the test's).
    void ChangeNetwork(int times) {
        plat::TaskCompletionSource<bool> seen;
        int count = 0;
        // Declared after `seen` and `count`, so the handler is unregistered before the locals it
        // refers to go away.
        plat::EventRegistration<> watch(network->NetworkStatusChanged, [&] {
            if (++count == times) {
                seen.SetResult(true);
            }
        });
        for (int i = 0; i < times; ++i) {
            // Setting the same empty profile again must raise the event too, or a wait for two
            // changes would run out.
            network->SetInternetConnectionProfile(std::nullopt);
        }
        // Real time, not the manual clock: the events come from another thread.
        ASSERT_TRUE(seen.GetTask().WaitFor(20s));
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<plat::ManualLoop> loop = plat::ManualLoop::Create();
    // Members are built from top to bottom, so the loop is the current context before the
    // navigator exists, and the navigator is released before the view, network, clock and loop it
    // works with.
    plat::SyncContextScope scope{loop};
    Testing::ScopedMainDispatcher main{std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
        std::make_shared<plat::ui::CoreDispatcher>(loop))};
    Testing::ScopedBlockedState blocked;
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    std::shared_ptr<plat::net::InMemoryNetworkInformation> network =
        std::make_shared<plat::net::InMemoryNetworkInformation>();
    std::shared_ptr<Testing::StubWebView> view = std::make_shared<Testing::StubWebView>();
    std::shared_ptr<WebviewNavigator> navigator =
        WebviewNavigator::Create(view, kOffline, kBase, kComingSoon, clock, network);
};

TEST_F(WebviewNavigatorTest, APageThatLoadsGivesOneSuccessLineAndArmsNoRetry) {
    navigator->Navigate();
    Drain();
    view->Complete(true);
    Drain();
    EXPECT_THAT(view->navigations, ElementsAre(kBase));
    EXPECT_EQ(Count("NavigateToWebsiteInternal() Navigation to https://app.example: Success"), 1);
    EXPECT_EQ(Count("TryNavigate() completed: success=True, status=$Unknown"), 1);
    EXPECT_EQ(clock->PendingTimers(), 0u);  // the time-out went with the completion
    // Success leaves no retry trigger behind; a handler still attached here could start another
    // attempt on a page that has loaded.
    EXPECT_FALSE(view->NavigationCompleted.HasHandlers());
    EXPECT_FALSE(view->ScriptNotify.HasHandlers());
    EXPECT_FALSE(network->NetworkStatusChanged.HasHandlers());

    view->Complete(false);  // a later completion (a redirect) changes nothing
    Drain();
    EXPECT_THAT(view->navigations, ElementsAre(kBase));
}

TEST_F(WebviewNavigatorTest, AFailedCompletionShowsTheOfflinePage) {
    navigator->Navigate();
    Drain();
    view->Complete(false, plat::webview::WebErrorStatus::CannotConnect);
    Drain();
    EXPECT_THAT(view->navigations, ElementsAre(kBase, kOffline));
    EXPECT_EQ(Count("TryNavigate() completed: success=False, status=$CannotConnect"), 1);
    EXPECT_EQ(Count("NavigateToWebsiteInternal() Navigation to https://app.example: Failed"), 1);
    // The fixture sets no connection profile, which the navigator reports as no internet access.
    EXPECT_EQ(Count("NavigateToWebsiteInternal() Internet access available=False"), 1);
}

TEST_F(WebviewNavigatorTest, APageThatNeverCompletesTimesOutAndANetworkChangeStartsOneAttempt) {
    navigator->Navigate();
    Drain();
    // One millisecond short of the limit nothing may change; the next millisecond reaches it
    // exactly and brings the offline page.
    clock->Advance(WebviewNavigator::URL_LOADING_TIMEOUT - 1ms);
    Drain();
    EXPECT_THAT(view->navigations, ElementsAre(kBase));
    clock->Advance(1ms);
    Drain();
    EXPECT_THAT(view->navigations, ElementsAre(kBase, kOffline));
    EXPECT_EQ(Count("TryNavigate() timed out"), 1);
    // Both ways to retry are armed while the offline page shows: a network change and a message
    // from the page.
    EXPECT_EQ(network->NetworkStatusChanged.HandlerCount(), 1u);
    EXPECT_EQ(view->ScriptNotify.HandlerCount(), 1u);

    // Both changes are handled before the loop is drained, so two lines are logged but a single
    // navigation to kBase follows.
    ChangeNetwork(2);
    Drain();
    EXPECT_THAT(view->navigations, ElementsAre(kBase, kOffline, kBase));
    EXPECT_EQ(Count("OnNetworkStatusChanged() Network status changed, retrying to connect"), 2);
    EXPECT_FALSE(network->NetworkStatusChanged.HasHandlers());  // the attempt took the triggers off
}

TEST_F(WebviewNavigatorTest, TheOfflinePagesRetryRequestStartsAnAttemptAfterThreeSeconds) {
    FallBackToOffline();
    view->ScriptNotify.Raise({"retry", kOffline});
    // Of the two messages, just the one with the agreed text counts: one log line and one attempt,
    // held back until the delay is over.
    view->ScriptNotify.Raise({std::string(WebviewNavigator::OFFLINE_PAGE_RETRY_CONNECTION), kOffline});
    Drain();
    clock->Advance(WebviewNavigator::OFFLINE_PAGE_LOADING_DELAY - 1ms);
    Drain();
    EXPECT_THAT(view->navigations, ElementsAre(kBase, kOffline));
    clock->Advance(1ms);
    Drain();
    EXPECT_THAT(view->navigations, ElementsAre(kBase, kOffline, kBase));
    EXPECT_EQ(Count("WebviewScriptNotify() Notified from offline web page with retry"), 1);
}

TEST_F(WebviewNavigatorTest, ABlockedAppShowsComingSoonAndIgnoresNetworkChanges) {
    FallBackToOffline();
    // Set while the offline page is up, so the retry that the network change starts ends at the
    // coming-soon page instead of kBase.
    blocked.provider->SetIsAppBlocked(true);
    ChangeNetwork(1);
    Drain();
    EXPECT_THAT(view->navigations, ElementsAre(kBase, kOffline, kComingSoon));
    EXPECT_EQ(Count("NavigateToWebsiteInternal() App is blocked, navigating to coming soon page"), 1);

    navigator->Navigate();
    Drain();
    EXPECT_EQ(view->navigations.back(), kComingSoon);
    // kBase, kOffline, then kComingSoon twice: asking again while blocked navigates to the same
    // page again.
    EXPECT_EQ(view->navigations.size(), 4u);
}

TEST_F(WebviewNavigatorTest, NavigateRelativeGluesThePathOn) {
    // The path is appended as it is. kBase has no trailing slash, so "x" runs into the host name
    // and a caller has to bring its own "/".
    navigator->NavigateRelative("x");
    Drain();
    navigator->NavigateRelative("/y?z");
    Drain();
    EXPECT_THAT(view->navigations, ElementsAre("https://app.examplex", "https://app.example/y?z"));
}

}  // namespace
}  // namespace LinkdeckPwa
