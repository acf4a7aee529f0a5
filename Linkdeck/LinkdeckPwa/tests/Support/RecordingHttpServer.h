#pragma once

// A loopback HTTP server that records what it receives, and a client provider without
// pinning, for the request object's tests and the script's.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CommonUniversal/Networking/HttpClientContainer.h"
#include "LinkdeckPwa/WebObjects/Networking/IHttpClientProvider.h"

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
    RecordingServer() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~RecordingServer() {
        stopping_ = true;
        boost::system::error_code ignored;
        tcp::socket poke(io_);
        poke.connect(acceptor_.local_endpoint(), ignored);
        thread_.join();
    }
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    [[nodiscard]] std::string Origin() const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
    }
    [[nodiscard]] std::vector<Received> Seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // Completes when a "/hold" request has arrived.
    [[nodiscard]] std::future<void> HoldArrived() { return holdArrived_.get_future(); }

private:
    void Serve() {
        std::vector<tcp::socket> held;
        while (true) {
            tcp::socket socket(io_);
            boost::system::error_code error;
            acceptor_.accept(socket, error);
            if (stopping_) {
                return;
            }
            boost::beast::flat_buffer buffer;
            http::request<http::string_body> request;
            http::read(socket, buffer, request, error);
            if (error) {
                continue;
            }
            const std::string target(request.target());
            {
                std::lock_guard lock(mutex_);
                seen_.push_back({std::string(request.method_string()), target, request.body(),
                                 std::string(request[http::field::content_type]),
                                 std::string(request["X-Custom"])});
            }
            if (target == "/hold") {
                held.push_back(std::move(socket));
                holdArrived_.set_value();
                continue;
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
    }

    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Received> seen_;
    std::promise<void> holdArrived_;
    std::thread thread_;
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
