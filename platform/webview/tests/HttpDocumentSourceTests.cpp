/*
 * Drives the web view with its HTTP document source against a real server on the loopback
 * interface. PageServer answers from a table, the fixture runs the view on a separate UI loop, and
 * Visit turns one navigation into a list of event strings for the test to compare. The test thread
 * only posts work and waits, so the view is created, used and destroyed on the loop's thread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <plat/EventLoop.h>
#include <plat/TaskCompletionSource.h>
#include <plat/net/HttpBaseProtocolFilter.h>
#include <plat/net/HttpClient.h>
#include <plat/net/testing/ClosedLoopbackPort.h>
#include <plat/net/testing/LoopbackAcceptor.h>
#include <plat/net/testing/ReadRequest.h>
#include <plat/webview/HttpDocumentSource.h>
#include <plat/webview/InMemoryWebView.h>

namespace plat::webview {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

// What the server sends for one path; a Location header is added only when location is not empty,
// as the redirect test needs.
struct Answer {
    http::status status = http::status::ok;
    std::string contentType = "text/html";
    std::string body;
    std::string location;
};

// A loopback HTTP server answering each path from a fixed table (404 for the rest).
class PageServer {
public:
    explicit PageServer(std::map<std::string, Answer> pages) : pages_(std::move(pages)) {}
    [[nodiscard]] std::string Url(const std::string& path) const {
        return acceptor_.Origin("http") + path;
    }

private:
    // Answers a single request and then shuts the connection down. A request that cannot be read
    // gets no answer.
    void Serve(tcp::socket socket) {
        boost::system::error_code error;
        const auto read = plat::net::testing::ReadRequest(socket);
        if (!read) {
            return;
        }
        const auto& request = *read;
        const auto it = pages_.find(std::string(request.target()));
        const Answer answer = it != pages_.end() ? it->second : Answer{http::status::not_found, "text/html", "", ""};
        http::response<http::string_body> response{answer.status, request.version()};
        response.set(http::field::content_type, answer.contentType);
        if (!answer.location.empty()) {
            response.set(http::field::location, answer.location);
        }
        response.body() = answer.body;
        // Fills in the content length from the body, so it must follow the assignment of the body.
        response.prepare_payload();
        // Passing an error code keeps a client that has already hung up from raising an exception
        // here.
        http::write(socket, response, error);
        socket.shutdown(tcp::socket::shutdown_both, error);
    }

    // Never changes after construction, so Serve can read it without a lock on whatever thread it
    // runs.
    const std::map<std::string, Answer> pages_;
    asio::io_context io_;
    plat::net::testing::LoopbackAcceptor acceptor_{
        io_, [this](tcp::socket socket) { Serve(std::move(socket)); }};  // last: stops first
};

// Runs fn on the loop and blocks until it has finished, which is why callers can capture locals by
// reference; a wait of over 20 seconds fails the test. Calling it from the loop's own thread would
// block the very thread that has to run fn.
template <typename F>
auto RunOn(EventLoop& loop, F fn) {
    TaskCompletionSource<bool> done;
    loop.Post([&] {
        fn();
        done.SetResult(true);
    });
    EXPECT_TRUE(done.GetTask().WaitFor(20s));
}

// A web view on a UI thread of its own, fetching through the HTTP client; each navigation
// is waited on through its outcome event.
class HttpDocumentSourceTest : public ::testing::Test {
protected:
    ~HttpDocumentSourceTest() override {
        // The view must go on its own thread, and while the loop still exists to run the reset.
        RunOn(*ui, [this] { view.reset(); });
    }

    // Navigates and returns the event log once the navigation ended.
    std::vector<std::string> Visit(const std::string& uri) {
        // The completion handler keeps its own copy, and both copies share one result, so the wait
        // below sees what the handler sets.
        TaskCompletionSource<bool> ended;
        RunOn(*ui, [&] {
            // Each call builds a new view, but the event log is not cleared, so a second visit in
            // one test would append to the first.
            auto client = std::make_shared<net::HttpClient>(net::HttpBaseProtocolFilter::Create({}));
            view = InMemoryWebView::Create({nullptr, std::make_shared<HttpDocumentSource>(client), {}});
            view->NavigationStarting.Add([this](NavigationStartingEventArgs& e) { events.push_back("starting " + e.Uri); });
            view->NavigationCompleted.Add([this, ended](const NavigationCompletedEventArgs& e) {
                events.push_back(std::string("completed ") + (e.IsSuccess ? "true " : "false ") + ToString(e.WebErrorStatus));
                ended.SetResult(true);
            });
            view->ScriptNotify.Add([this](const ScriptNotifyEventArgs& e) { events.push_back("notify " + e.Value); });
            view->Navigate(uri);
        });
        EXPECT_TRUE(ended.GetTask().WaitFor(20s));
        RunOn(*ui, [] {});  // notifications posted by the page's scripts
        // Read only after the empty run above, which also places the loop's earlier writes to the
        // log before this read.
        return events;
    }

    std::unique_ptr<EventLoop> ui = EventLoop::Start("ui");
    std::shared_ptr<InMemoryWebView> view;
    std::vector<std::string> events;
};

// Each hop raises its own starting event, and the notifications come before the completion. The
// charset parameter must not keep the body from being treated as HTML.
TEST_F(HttpDocumentSourceTest, RunsThePagesInlineScriptsInOrderAfterFollowingARedirect) {
    PageServer server({
        {"/old", {http::status::found, "text/html", "", "/new"}},
        {"/new", {http::status::ok, "text/html; charset=utf-8",
                  "<script>external.notify('1')</script><p>x</p><script>external.notify('2')</script>", ""}},
    });
    EXPECT_THAT(Visit(server.Url("/old")),
                ElementsAre("starting " + server.Url("/old"), "starting " + server.Url("/new"), "notify 1",
                            "notify 2", "completed true Unknown"));
}

// With a JavaScript content type the body has no script tags and is run as it stands.
TEST_F(HttpDocumentSourceTest, AScriptBodyRunsAsThePagesScript) {
    PageServer server({{"/app.js", {http::status::ok, "application/javascript", "external.notify('js')", ""}}});
    EXPECT_THAT(Visit(server.Url("/app.js")), ElementsAre(::testing::_, "notify js", "completed true Unknown"));
}

TEST_F(HttpDocumentSourceTest, AMissingPageEndsFalseNotFound) {
    // An empty table makes every path a 404.
    PageServer server({});
    EXPECT_EQ(Visit(server.Url("/nothing")).back(), "completed false NotFound");
}

TEST_F(HttpDocumentSourceTest, AClosedPortEndsFalseCannotConnect) {
    // Nothing listens on this port, so the failure comes from connecting and not from an HTTP
    // status.
    const plat::net::testing::ClosedLoopbackPort closed;
    EXPECT_EQ(Visit(closed.Origin("http") + "/").back(), "completed false CannotConnect");
}

}  // namespace
}  // namespace plat::webview
