/*
 * Drives HttpClient and its filter through real TLS handshakes with a loopback server that
 * presents a fixture certificate chain. Filter decides whether the fixture root is trusted, and
 * Watch adds a validation handler that records what it was shown and then accepts or rejects.
 * Tests wait for the request first and then read the records, which a mutex guards. Together they
 * pin down that a handler can veto a good chain but can't rescue a bad one.
 */
#include "plat/net/HttpClient.h"
#include "plat/net/testing/LoopbackAcceptor.h"
#include "plat/net/testing/ReadRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plat::net {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr auto kDeadline = 20s;
// Made by tests/data/make-fixtures.sh.
const std::string kData = LINKDECK_TEST_DATA;

// A loopback TLS server presenting the fixture chain (leaf for 127.0.0.1, then the
// intermediate). It answers each request with "<method> <body> <X-Default header>", or, told
// to hold, reads the request and keeps the connection open without an answer.
class TlsServer {
public:
    explicit TlsServer(bool hold = false) : hold_(hold), tls_(asio::ssl::context::tls_server) {
        tls_.use_certificate_chain_file(kData + "/chain.pem");
        tls_.use_private_key_file(kData + "/leaf.key", asio::ssl::context::pem);
        // Created once the certificate and key are loaded, because the acceptor's thread may call
        // Serve at once and needs a complete tls_.
        acceptor_.emplace(io_, [this](tcp::socket socket) { Serve(std::move(socket)); });
    }

    [[nodiscard]] std::string Url(const std::string& host = "127.0.0.1") const {
        return acceptor_->Origin("https", host) + "/path?q=1";
    }

private:
    // Runs on the acceptor's thread for one connection at a time, so held_ needs no lock. Errors
    // end the connection quietly; the test judges the outcome from the client's side.
    void Serve(tcp::socket socket) {
        boost::system::error_code error;
        // Kept on the heap so that the hold branch can hand the stream to held_, which keeps the
        // connection open after this method returns.
        auto stream = std::make_unique<asio::ssl::stream<tcp::socket>>(std::move(socket), tls_);
        stream->handshake(asio::ssl::stream_base::server, error);
        if (error) {
            return;  // the client refused the certificate
        }
        // Nothing arrives when the client finishes the handshake but leaves without sending a
        // request.
        const auto read = plat::net::testing::ReadRequest(*stream);
        if (!read) {
            return;
        }
        const auto& request = *read;
        if (hold_) {
            held_.push_back(std::move(stream));
            return;
        }
        http::response<http::string_body> response{http::status::ok, request.version()};
        response.set("X-Test", "1");
        response.set(http::field::content_type, "text/plain");
        // POST with body "hi" and header "own" gives "POST hi own". An empty body leaves two
        // spaces in a row, as in "GET  from-client".
        response.body() = std::string(request.method_string()) + " " + request.body() + " " +
                          std::string(request["X-Default"]);
        // Derives Content-Length from the body, so it has to come after the body is set.
        response.prepare_payload();
        http::write(*stream, response, error);
        stream->shutdown(error);
    }

    const bool hold_;
    asio::io_context io_;
    asio::ssl::context tls_;
    // Declared after io_ and tls_, so held streams are destroyed before the context their sockets
    // belong to.
    std::vector<std::unique_ptr<asio::ssl::stream<tcp::socket>>> held_;
    std::optional<plat::net::testing::LoopbackAcceptor> acceptor_;  // last: stops first
};

// What the validation handler saw, once per handshake.
struct Seen {
    std::string method;
    std::string uri;
    std::string leaf;
    std::vector<std::string> intermediates;
    std::vector<ChainValidationResult> errors;
    SocketSslErrorSeverity severity = SocketSslErrorSeverity::None;
    // Runs from the leaf to the root, and is empty when the chain doesn't lead to a trusted root.
    std::vector<std::string> verifiedChain;
};

class HttpClientTest : public ::testing::Test {
protected:
    std::shared_ptr<HttpBaseProtocolFilter> Filter(bool trustRoot) {
        return HttpBaseProtocolFilter::Create({trustRoot ? kData + "/root.pem" : ""});
    }

    // The handler captures the fixture, so it may only be called while the test is alive. The
    // returned token removes it again.
    EventToken Watch(HttpBaseProtocolFilter& filter, bool reject) {
        return filter.AddServerCustomValidationRequested(
            [this, reject](HttpBaseProtocolFilter&,
                           HttpServerCustomValidationRequestedEventArgs& args) {
                // Subjects are copied out as strings, so the tests can examine them after the
                // handler has returned.
                Seen seen{
                    args.RequestMessage().Method,       args.RequestMessage().RequestUri,
                    args.ServerCertificate().Subject(), {},
                    args.ServerCertificateErrors(),     args.ServerCertificateErrorSeverity(), {}};
                for (const auto& certificate : args.ServerIntermediateCertificates()) {
                    seen.intermediates.push_back(certificate.Subject());
                }
                for (const auto& certificate : args.VerifiedChain()) {
                    seen.verifiedChain.push_back(certificate.Subject());
                }
                {
                    // Held just for the append, so the lock is free again before the deferral
                    // completes and the request moves on.
                    std::lock_guard lock(mutex_);
                    seen_.push_back(std::move(seen));
                }
                auto& deferral = args.GetDeferral();
                if (reject) {
                    // The verdict is given before Complete, so it is already in place when the
                    // deferral ends.
                    args.Reject();
                }
                deferral.Complete();
            });
    }

    std::vector<Seen> SeenSoFar() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    static HttpRequestMessage Get(const std::string& uri) { return {"GET", uri, {}, {}, {}}; }

    // The platform code the request failed with, or 0.
    static std::int32_t FailureCode(const Task<HttpResponseMessage>& task) {
        EXPECT_TRUE(task.WaitFor(kDeadline));
        try {
            (void)task.Get();
            // A request that succeeds yields 0, which then fails the comparison with the expected
            // code. Exceptions other than PlatformException pass through and fail the test.
            return 0;
        } catch (const PlatformException& e) {
            return e.HResult();
        }
    }

    TlsServer server_;
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

TEST_F(HttpClientTest, AnAcceptingHandlerSeesTheChainAndTheRequestGoesThrough) {
    auto filter = Filter(true);
    Watch(*filter, false);
    HttpClient client(filter);
    // A default header has to reach the server without being set on the request; the server echoes
    // it in the body.
    client.DefaultRequestHeaders().Insert("X-Default", "from-client");

    auto response = client.SendRequestAsync(Get(server_.Url()));
    ASSERT_TRUE(response.WaitFor(kDeadline));
    const auto result = response.Get();
    EXPECT_EQ(result.StatusCode, 200);
    EXPECT_EQ(result.ReasonPhrase, "OK");
    EXPECT_EQ(std::string(result.Content.begin(), result.Content.end()), "GET  from-client");
    // The server sent "X-Test", so this also checks that the lookup ignores case.
    EXPECT_EQ(result.Headers.Lookup("x-test"), "1");
    EXPECT_EQ(result.ContentHeaders.Lookup("Content-Type"), "text/plain");
    // Headers that describe the content are kept apart and must not show up among the general
    // ones.
    EXPECT_FALSE(result.Headers.Contains("Content-Type"));

    const auto seen = SeenSoFar();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].uri, server_.Url());
    EXPECT_EQ(seen[0].leaf, "CN=127.0.0.1");
    EXPECT_EQ(seen[0].intermediates, (std::vector<std::string>{"CN=Linkdeck Test Intermediate"}));
    // The server sends only the first two certificates; the root comes from the filter's own
    // trusted file and completes the chain.
    EXPECT_EQ(seen[0].verifiedChain,
              (std::vector<std::string>{"CN=127.0.0.1", "CN=Linkdeck Test Intermediate",
                                        "CN=Linkdeck Test Root"}));
    EXPECT_TRUE(seen[0].errors.empty());
    EXPECT_EQ(seen[0].severity, SocketSslErrorSeverity::None);
}

TEST_F(HttpClientTest, EveryRequestMakesItsOwnHandshakeAndSendsItsBody) {
    auto filter = Filter(true);
    Watch(*filter, false);
    HttpClient client(filter);
    // Both passes use the same client, and each must add one record, so two requests end with two
    // handshakes.
    for (int k = 0; k < 2; ++k) {
        HttpRequestMessage post{"POST", server_.Url(), {}, std::vector<std::uint8_t>{'h', 'i'}, {}};
        // Set on the request itself this time, not as a client default.
        post.Headers.Insert("X-Default", "own");
        post.ContentHeaders.Insert("Content-Type", "text/plain");
        auto response = client.SendRequestAsync(std::move(post));
        ASSERT_TRUE(response.WaitFor(kDeadline));
        const auto content = response.Get().Content;
        EXPECT_EQ(std::string(content.begin(), content.end()), "POST hi own");
    }
    EXPECT_EQ(SeenSoFar().size(), 2u);
}

TEST_F(HttpClientTest, ARejectingHandlerFailsTheRequest) {
    auto filter = Filter(true);
    Watch(*filter, true);
    HttpClient client(filter);
    // The chain is good and the root trusted, so the handler's rejection alone makes this fail.
    EXPECT_EQ(FailureCode(client.SendRequestAsync(Get(server_.Url()))), kSecurityError);
    EXPECT_EQ(SeenSoFar().size(), 1u);
}

TEST_F(HttpClientTest, AnUntrustedChainFailsEvenWhenTheHandlerAccepts) {
    auto filter = Filter(false);
    Watch(*filter, false);
    HttpClient client(filter);
    EXPECT_EQ(FailureCode(client.SendRequestAsync(Get(server_.Url()))), kSecurityError);
    const auto seen = SeenSoFar();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].errors,
              (std::vector<ChainValidationResult>{ChainValidationResult::Untrusted}));
    // Even an error of this severity fails the request: the handler accepted it, and the result
    // above is still a security error.
    EXPECT_EQ(seen[0].severity, SocketSslErrorSeverity::Ignorable);
    EXPECT_EQ(ToString(seen[0].errors[0]), "Untrusted");
    EXPECT_TRUE(seen[0].verifiedChain.empty());
}

TEST_F(HttpClientTest, AHostTheCertificateDoesNotNameFails) {
    auto filter = Filter(true);
    Watch(*filter, false);
    HttpClient client(filter);
    EXPECT_EQ(FailureCode(client.SendRequestAsync(Get(server_.Url("localhost")))), kSecurityError);
    const auto seen = SeenSoFar();
    ASSERT_FALSE(seen.empty());
    // Looks at the last handshake only, so the test doesn't depend on how many there were.
    EXPECT_EQ(seen.back().errors,
              (std::vector<ChainValidationResult>{ChainValidationResult::InvalidName}));
}

// The registered handler would reject, so a 200 proves that Dispose dropped it. The filter itself
// still works afterwards and still trusts the fixture root.
TEST_F(HttpClientTest, AfterDisposeNoHandlerIsCalled) {
    auto filter = Filter(true);
    const auto token = Watch(*filter, true);
    filter->Dispose();
    // Adding a handler after Dispose yields an empty token.
    EXPECT_FALSE(filter->AddServerCustomValidationRequested(
        [](HttpBaseProtocolFilter&, HttpServerCustomValidationRequestedEventArgs&) {}));
    HttpClient client(filter);
    auto response = client.SendRequestAsync(Get(server_.Url()));
    ASSERT_TRUE(response.WaitFor(kDeadline));
    EXPECT_EQ(response.Get().StatusCode, 200);
    EXPECT_TRUE(SeenSoFar().empty());
    // Removing with a token from before Dispose must not throw.
    filter->RemoveServerCustomValidationRequested(token);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken) {
    HttpClient client(Filter(true));
    for (const char* uri :
         {"file:///etc/passwd", "ftp://127.0.0.1/x", "relative/path", "", "javascript:alert(1)"}) {
        // Called outside the EXPECT_THROW, so a bad URI has to be reported through the task and
        // not by the call. Relative and empty URIs count as bad too.
        auto task = client.SendRequestAsync(Get(uri));
        ASSERT_TRUE(task.WaitFor(kDeadline));
        EXPECT_THROW((void)task.Get(), ArgumentException) << uri;
    }
    client.Dispose();
    EXPECT_THROW((void)client.SendRequestAsync(Get(server_.Url())).Get(), ObjectDisposedException);
}

TEST(HttpClientCancellation, CancelingTheTokenEndsARequestTheServerHolds) {
    TlsServer holding(/*hold=*/true);
    HttpClient client(HttpBaseProtocolFilter::Create({kData + "/root.pem"}));
    CancellationTokenSource source;
    auto task = client.SendRequestAsync({"GET", holding.Url(), {}, {}, {}}, source.Token());
    // The request must still be pending here, so that its end below can be put down to the
    // cancellation.
    EXPECT_FALSE(task.WaitFor(50ms));
    source.Cancel();
    ASSERT_TRUE(task.WaitFor(kDeadline));
    EXPECT_TRUE(task.IsCanceled());

    // A token canceled before the call also gives a canceled task, not an exception from the call.
    CancellationTokenSource canceled;
    canceled.Cancel();
    auto never = client.SendRequestAsync({"GET", holding.Url(), {}, {}, {}}, canceled.Token());
    ASSERT_TRUE(never.WaitFor(kDeadline));
    EXPECT_TRUE(never.IsCanceled());
}

}  // namespace
}  // namespace plat::net
