// Which of the web view's pages count as the web application loaded or as the offline page
// shown: the page's address against the navigation address (its own pages, never a look-alike
// host) and the offline page's, on successful loads only.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MilestoneReporter.h"
#include "WindowProcessWatch.h"
#include "plat/ManualLoop.h"
#include "plat/SyncContext.h"
#include "plat/appmodel/ResourceLoader.h"
#include "plat/webview/InMemoryWebView.h"

namespace LinkdeckApp::detail {
namespace {

using plat::webview::InMemoryWebView;
using plat::webview::Route;
using plat::webview::WebErrorStatus;

// Each table row loads one address in a fresh in-memory web view and compares the milestones
// reported with the row's list. The fixture supplies the navigation and offline addresses as
// string resources and a manual loop as the current context, so a load runs to its end inside the
// test, with no real browser.
constexpr const char* kFixed = "LinkdeckSession/Resources_Fixed";

struct PageCase {
    std::string uri;
    Route route;
    // Compared as a whole vector, so order and repeats count; empty means that the load must
    // report nothing.
    std::vector<Milestone> expected;
};

class WindowProcessWatchTest : public ::testing::Test {
protected:
    WindowProcessWatchTest() {
        strings_->Set(kFixed, "NavigationUrl", "https://app.linkdeck.test/");
        strings_->Set(kFixed, "OfflinePagePath", "ms-appx-web:///Pages/Offline.html");
    }

    std::vector<Milestone> Load(const PageCase& page) {
        std::vector<Milestone> told;
        auto watch = std::make_shared<WindowProcessWatch>(
            std::make_shared<MilestoneReporter>([&](Milestone milestone, const std::string&) { told.push_back(milestone); }),
            std::filesystem::path{}, nullptr);
        // The cast gives null for any other view type, and the route can only be set through the
        // in-memory one.
        const auto view = std::dynamic_pointer_cast<InMemoryWebView>(watch->MakeWebView());
        view->SetRoute(page.uri, page.route);
        view->Navigate(page.uri);
        // Queued work runs here, so the milestones must not be read before it.
        loop_->RunUntilIdle();
        return told;
    }

    // Members initialise in declaration order: the resources must exist before they are installed,
    // and the loop before it becomes the context.
    std::shared_ptr<plat::appmodel::InMemoryStringResources> strings_ =
        std::make_shared<plat::appmodel::InMemoryStringResources>();
    plat::appmodel::ScopedStringResources installed_{strings_};
    std::shared_ptr<plat::ManualLoop> loop_ = plat::ManualLoop::Create();
    plat::SyncContextScope onUi_{loop_};
};

TEST_F(WindowProcessWatchTest, TellsTheWebApplicationsOwnPagesAndTheOfflinePageOnly) {
    const auto page = Route::Document("<p>page</p>");
    const std::vector<PageCase> cases = {
        {"https://app.linkdeck.test", page, {Milestone::WebApplicationLoaded}},
        {"https://app.linkdeck.test/inbox?x=1", page, {Milestone::WebApplicationLoaded}},
        {"https://app.linkdeck.test#top", page, {Milestone::WebApplicationLoaded}},
        {"ms-appx-web:///Pages/Offline.html", page, {Milestone::OfflinePageShown}},
        {"https://app.linkdeck.test.example/", page, {}},
        {"https://app.linkdeck.testing/", page, {}},
        {"ms-appx-web:///Pages/ComingSoon.html", page, {}},
        {"https://app.linkdeck.test/", Route::Unsuccessful(WebErrorStatus::HostNameNotResolved), {}},
    };
    for (const auto& pageCase : cases) {
        EXPECT_EQ(Load(pageCase), pageCase.expected) << pageCase.uri;
    }
}

}  // namespace
}  // namespace LinkdeckApp::detail
