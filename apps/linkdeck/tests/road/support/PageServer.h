#pragma once

// A loopback HTTPS server for the road page: it presents the fixture chain (a leaf for
// 127.0.0.1 under the test root) and answers GET "/" and "/index.html" with the page, every
// other path with 404, one request per connection. It records the paths asked for. Made and
// destroyed on the test's thread; it serves on a thread of its own.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/net/testing/LoopbackAcceptor.h"

namespace Linkdeck::RoadTest {

class PageServer {
public:
    // `certificates` holds chain.pem and leaf.key; `page` is the HTML served.
    PageServer(const std::string& certificates, std::string page);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // "https://127.0.0.1:<port>", the web application's address.
    [[nodiscard]] std::string Origin() const;
    [[nodiscard]] std::vector<std::string> Requests() const;

private:
    void Serve(boost::asio::ip::tcp::socket socket);

    const std::string page_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    boost::asio::io_context io_;
    boost::asio::ssl::context tls_;
    std::optional<plat::net::testing::LoopbackAcceptor> acceptor_;  // last: stops first
};

}  // namespace Linkdeck::RoadTest
