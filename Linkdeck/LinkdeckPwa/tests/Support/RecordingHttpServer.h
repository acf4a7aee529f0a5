#pragma once

// A loopback HTTP server that records what it receives, and a client provider without
// pinning, for the request object's tests and the script's.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CommonUniversal/Networking/HttpClientContainer.h"
#include "LinkdeckPwa/WebObjects/Networking/IHttpClientProvider.h"
#include "plat/net/testing/LoopbackAcceptor.h"
#include "plat/net/testing/ReadRequest.h"

namespace LinkdeckPwa::Testing {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

struct Received {
    std::string method;
    std::string target;
    std::string body;
    std::string contentType;
    std::string custom;  // X-Custom
};

// A loopback HTTP server that records what it receives. A target holding "/type/<t>" answers
// with content type <t> ("none": no content type, "_" for a space), one starting with
// "/cookie" sets a cookie, "/lang" adds Content-Language, "/hold" never answers.
class RecordingServer {
public:
    [[nodiscard]] std::string Origin() const { return acceptor_.Origin("http"); }
    [[nodiscard]] std::vector<Received> Seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // Completes when a "/hold" request has arrived.
    [[nodiscard]] std::future<void> HoldArrived() { return holdArrived_.get_future(); }

private:
    void Serve(tcp::socket socket) {
        boost::system::error_code error;
        const auto read = plat::net::testing::ReadRequest(socket);
        if (!read) {
            return;
        }
        const auto& request = *read;
        const std::string target(request.target());
        {
            std::lock_guard lock(mutex_);
            seen_.push_back({std::string(request.method_string()), target, request.body(),
                             std::string(request[http::field::content_type]),
                             std::string(request["X-Custom"])});
        }
        if (target == "/hold") {
            held_.push_back(std::move(socket));
            holdArrived_.set_value();
            return;
        }
        http::response<http::string_body> response{http::status::ok, request.version()};
        const std::string typePrefix = "/type/";
        std::string type = "text/plain";
        if (const auto at = target.find(typePrefix); at != std::string::npos) {
            type = target.substr(at + typePrefix.size());
            for (auto& c : type) {
                c = c == '_' ? ' ' : c;
            }
        }
        if (type != "none") {
            response.set(http::field::content_type, type);
        }
        if (target.starts_with("/cookie")) {
            response.set(http::field::set_cookie, "session=secret-value; Path=/");
        }
        if (target == "/lang") {
            response.set("content-LANGUAGE", "en");  // reaches the object as "Content-Language"
        }
        response.body() = "body";
        response.prepare_payload();
        http::write(socket, response, error);
    }

    asio::io_context io_;
    mutable std::mutex mutex_;
    std::vector<Received> seen_;
    std::promise<void> holdArrived_;
    std::vector<tcp::socket> held_;
    plat::net::testing::LoopbackAcceptor acceptor_{
        io_, [this](tcp::socket socket) { Serve(std::move(socket)); }};  // last: stops first
};

class PlainClients final : public WebObjects::Networking::IHttpClientProvider {
public:
    class Container final : public WebObjects::Networking::IHttpClientContainer {
    public:
        plat::net::HttpClient& Client() override { return container_.Client(); }
        void Dispose() override { container_.Dispose(); }

    private:
        CommonUniversal::Networking::HttpClientContainer container_{{}};
    };
    std::unique_ptr<WebObjects::Networking::IHttpClientContainer> Allocate() override {
        return std::make_unique<Container>();
    }
};

}  // namespace LinkdeckPwa::Testing
