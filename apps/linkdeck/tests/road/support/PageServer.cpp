#include "support/PageServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/http.hpp>

#include "plat/net/testing/ReadRequest.h"

namespace Linkdeck::RoadTest {

namespace asio = boost::asio;
namespace http = boost::beast::http;

PageServer::PageServer(const std::string& certificates, std::string page)
    : page_(std::move(page)), tls_(asio::ssl::context::tls_server) {
    tls_.use_certificate_chain_file(certificates + "/chain.pem");
    tls_.use_private_key_file(certificates + "/leaf.key", asio::ssl::context::pem);
    acceptor_.emplace(io_, [this](asio::ip::tcp::socket socket) { Serve(std::move(socket)); });
}

PageServer::~PageServer() {
    acceptor_.reset();
}

std::string PageServer::Origin() const {
    return acceptor_->Origin("https");
}

std::vector<std::string> PageServer::Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void PageServer::Serve(asio::ip::tcp::socket socket) {
    boost::system::error_code error;
    asio::ssl::stream<asio::ip::tcp::socket> stream(std::move(socket), tls_);
    stream.handshake(asio::ssl::stream_base::server, error);
    if (error) {
        return;  // the client refused the certificate, or the acceptor's own wake-up
    }
    const auto request = plat::net::testing::ReadRequest(stream);
    if (!request) {
        return;
    }
    const std::string target(request->target());
    {
        const std::lock_guard lock(mutex_);
        requests_.push_back(target);
    }
    const bool known = request->method() == http::verb::get && (target == "/" || target == "/index.html");
    http::response<http::string_body> response{known ? http::status::ok : http::status::not_found,
                                               request->version()};
    response.set(http::field::content_type, "text/html; charset=utf-8");
    response.keep_alive(false);
    if (known) {
        response.body() = page_;
    }
    response.prepare_payload();
    http::write(stream, response, error);
    stream.shutdown(error);
}

}  // namespace Linkdeck::RoadTest
