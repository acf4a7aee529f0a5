/*
 * Runs the sender against a real HTTP server on the loopback interface that either answers 200 or
 * stays silent. The server keeps each request under a mutex and signals its arrival, so the tests
 * wait for requests and do not sleep for a guessed time. Sender counters are read after Close,
 * when the worker has finished and they no longer change.
 */
#include "plat/errorreport/HttpErrorReportSender.h"
#include "plat/net/testing/LoopbackAcceptor.h"
#include "plat/net/testing/ReadRequest.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace plat::errorreport {
namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// Only an upper limit for a failing run; a wait ends as soon as the requests are there.
constexpr auto kDeadline = 20s;

// A loopback HTTP server: records each request; answers 200 unless told to hang, in which
// case it reads the request and keeps the connection open without a word.
class LoopbackServer {
public:
    explicit LoopbackServer(bool answer) : answer_(answer) {}

    [[nodiscard]] std::string Url() const {
        // The user info puts a key into the URL, so a test can check that it does not turn up in
        // the body.
        return acceptor_.Origin("http", "public-key@127.0.0.1") + "/api/7/store";
    }

    struct Request {
        std::string method;
        std::string target;
        std::string content_type;
        std::string body;
    };

    // Waits until `count` requests arrived (or the deadline passed) and returns them.
    std::vector<Request> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // On a time-out fewer requests than asked for come back, so callers must check the size
        // before they index.
        arrived_.wait_for(lock, kDeadline, [&] { return requests_.size() >= count; });
        return requests_;
    }

private:
    void Serve(tcp::socket socket) {
        boost::system::error_code error;
        const auto read = plat::net::testing::ReadRequest(socket);
        if (!read) {
            return;
        }
        const auto& request = *read;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the answer is sent, so WaitFor can return while the sender is still
            // waiting for its response.
            requests_.push_back({std::string(request.method_string()), std::string(request.target()),
                                 std::string(request[http::field::content_type]), request.body()});
        }
        arrived_.notify_all();
        if (!answer_) {
            // Keeping the socket alive keeps the connection open. Letting it go out of scope would
            // close it, and the client would see a quick failure, not a silent server.
            held_.push_back(std::move(socket));
            return;
        }
        http::response<http::string_body> response{http::status::ok, request.version()};
        response.body() = "{}";
        // Sets the content length from the body, so the client knows where the answer ends.
        response.prepare_payload();
        http::write(socket, response, error);
    }

    const bool answer_;
    net::io_context io_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Request> requests_;
    std::vector<tcp::socket> held_;
    plat::net::testing::LoopbackAcceptor acceptor_{
        io_, [this](tcp::socket socket) { Serve(std::move(socket)); }};  // last: stops first
};

// Sends two events through one sender and checks request line, content type and body of each.
TEST(HttpErrorReportSenderTest, OneJsonPostPerEvent) {
    LoopbackServer server(true);
    HttpErrorReportSender sender;
    sender.Init(server.Url(), "production", [](Event event) {
        event.tags.Set("OS", "Linux");
        return event;
    });
    Event first;
    first.message = "first";
    first.tags.Set("Module", "WebView");
    sender.CaptureEvent(first);
    Event second;
    second.message = "second";
    sender.CaptureEvent(second);

    const auto requests = server.WaitFor(2);
    // An assertion that ends the test, as the code below indexes both requests.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/api/7/store");
        EXPECT_EQ(request.content_type, "application/json");
        const auto json = nlohmann::json::parse(request.body);
        EXPECT_EQ(json.at("environment"), "production");
        EXPECT_EQ(json.at("tags").at("OS"), "Linux");
        EXPECT_EQ(request.body.find("public-key"), std::string::npos);
    }
    // A single worker sends from the front of the queue, so arrival order is capture order.
    EXPECT_EQ(nlohmann::json::parse(requests[0].body).at("message"), "first");
    EXPECT_EQ(nlohmann::json::parse(requests[0].body).at("tags").at("Module"), "WebView");
    // Arrival at the server does not yet mean the sender has counted the answer; Close waits for
    // the worker, so both counters are final.
    sender.Close();
    EXPECT_EQ(sender.SentCount(), 2u);
    EXPECT_EQ(sender.DroppedCount(), 0u);
}

TEST(HttpErrorReportSenderTest, AServerThatNeverAnswersHoldsNeitherReportNorClose) {
    LoopbackServer server(false);
    HttpErrorReportSender::Options options;
    // Far below the default request time-out of 10 seconds, so Close has to abandon the request
    // for the test to pass.
    options.close_bound = 300ms;
    HttpErrorReportSender sender(options);
    sender.Init(server.Url(), "test", {});

    const auto before_report = std::chrono::steady_clock::now();
    sender.CaptureEvent(Event{});
    sender.CaptureEvent(Event{});
    // A capture only builds the JSON and queues it, so two of them take little time even though no
    // answer ever comes.
    EXPECT_LT(std::chrono::steady_clock::now() - before_report, 200ms);
    // Makes sure a request is really under way before Close is timed.
    ASSERT_GE(server.WaitFor(1).size(), 1u);

    const auto before_close = std::chrono::steady_clock::now();
    sender.Close();
    // The bound of 300 ms plus 500 ms allows 800 ms in all, which leaves room for the worker's
    // poll interval and a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - before_close, options.close_bound + 500ms);
    EXPECT_EQ(sender.SentCount(), 0u);
    // One is the request that was broken off, the other the event still waiting behind it.
    EXPECT_EQ(sender.DroppedCount(), 2u);
}

TEST(HttpErrorReportSenderTest, OnlyHttpsOrLoopbackHttpIsAccepted) {
    // Covers plain http to a host that is not loopback, other schemes on a loopback host and
    // without a host, and text that does not parse as a URL.
    const char* refused[] = {"http://reports.example.test/api", "ftp://127.0.0.1/x", "not a url",
                             "file:///etc/passwd"};
    for (const char* dsn : refused) {
        SCOPED_TRACE(dsn);
        // A new sender for each DSN keeps the counters separate, so exactly one drop is expected
        // each time.
        HttpErrorReportSender sender;
        sender.Init(dsn, "test", {});
        sender.CaptureEvent(Event{});
        sender.Close();
        EXPECT_EQ(sender.DroppedCount(), 1u);
        EXPECT_EQ(sender.SentCount(), 0u);
    }
    EXPECT_EQ(HttpErrorReportSender::Options{}.close_bound, 2000ms);
}

}  // namespace
}  // namespace plat::errorreport
