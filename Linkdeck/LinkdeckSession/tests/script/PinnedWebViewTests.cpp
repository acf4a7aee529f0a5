#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <plat/EventLoop.h>
#include <plat/TaskCompletionSource.h>
#include <plat/webview/HttpDocumentSource.h>
#include <plat/webview/InMemoryWebView.h>

#include "Common/Testing/RecordingLogger.h"
#include "Support/Loops.h"
#include "backend/PinningScene.h"

// The web view stand-in with the pinning handler subscribed to its resource requests, the way
// the host does, fetching its pages through a pinned client. It runs here, beside the other
// suites that run pages' scripts, since the script engine is not built for ThreadSanitizer.

namespace {

using Brindlewave::Testing::ScopedRecordingLogger;
using LinkdeckPwa::Testing::RunOn;
using LinkdeckSession::Backend::CertificatesProvider;
using LinkdeckSession::Backend::PinningHandler;
using LinkdeckSession::Backend::SafeHttpClientProvider;
using namespace LinkdeckSession::Backend::Testing;
namespace webview = plat::webview;

constexpr const char* kPage = "<script>external.notify('page ran')</script>";

struct PageCase {
    const char* name;
    const char* chain;  // null: the address is plain http
    const char* key;
    const char* base;  // null: the server's own origin
    const char* completed;
    const char* logged;  // in a private line
};

class PinnedWebViewTest : public ::testing::Test {
protected:
    // What the web view reported for one navigation: its completion and the page's notes.
    std::vector<std::string> Visit(const std::string& base, const std::string& uri) {
        const auto handler =
            std::make_shared<PinningHandler>(std::make_shared<CertificatesProvider>(), base);
        SafeHttpClientProvider provider(handler, {scene_.TrustFile()});
        const std::shared_ptr<LinkdeckPwa::WebObjects::Networking::IHttpClientContainer> container =
            provider.Allocate();
        const std::shared_ptr<plat::net::HttpClient> client(container, &container->Client());
        std::vector<std::string> events;
        plat::TaskCompletionSource<bool> ended;
        std::shared_ptr<webview::InMemoryWebView> view;
        RunOn(*ui_, [&] {
            view = webview::InMemoryWebView::Create(
                {nullptr, std::make_shared<webview::HttpDocumentSource>(client), {}});
            static_cast<void>(view->WebResourceRequested.Add(handler->ToWebViewHandler(view.get())));
            static_cast<void>(view->ScriptNotify.Add(
                [&events](const webview::ScriptNotifyEventArgs& e) { events.push_back(e.Value); }));
            static_cast<void>(view->NavigationCompleted.Add(
                [&events, ended](const webview::NavigationCompletedEventArgs& e) {
                    events.push_back(std::string(e.IsSuccess ? "true " : "false ") +
                                     webview::ToString(e.WebErrorStatus));
                    ended.SetResult(true);
                }));
            view->Navigate(uri);
        });
        EXPECT_TRUE(ended.GetTask().WaitFor(kDeadline)) << uri;
        RunOn(*ui_, [&view] { view.reset(); });
        return events;
    }

    const PinningScene scene_;
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
};

TEST_F(PinnedWebViewTest, LoadsOnlyWhatThePinAndTheSchemeAllow) {
    const std::vector<PageCase> cases = {
        {"pinned page under the base", "chain.pem", "leaf.key", nullptr, "true Unknown", nullptr},
        {"unrelated chain under the base", "other-chain.pem", "other-leaf.key", nullptr,
         "false CannotConnect", "did not contain our trustee"},
        {"another host over https", "other-chain.pem", "other-leaf.key", "https://app.example.com",
         "true Unknown", "SKIPPED check for: https://127.0.0.1:"},
        {"plain http", nullptr, nullptr, "https://app.example.com", "false Forbidden",
         " uri not secure: \"http://127.0.0.1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedRecordingLogger logger;
        std::optional<ChainServer> server;
        std::string uri = "http://127.0.0.1:9/page";  // nothing listens there: only a 403 answers
        if (c.chain != nullptr) {
            server.emplace(kTls / c.chain, kTls / c.key, kPage);
            uri = server->Origin() + "/page";
        }
        const std::string base = c.base ? c.base : server->Origin();
        const auto events = Visit(base, uri);
        const bool loaded = std::string(c.completed).starts_with("true");
        EXPECT_EQ(events, loaded ? (std::vector<std::string>{"page ran", c.completed})
                                 : (std::vector<std::string>{c.completed}));
        if (c.logged != nullptr) {
            EXPECT_TRUE(AnyPrivateLineHas(*logger, c.logged));
        }
    }
}

}  // namespace
