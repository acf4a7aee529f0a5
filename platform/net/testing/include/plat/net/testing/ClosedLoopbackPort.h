#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <string>

namespace plat::net::testing {

// A loopback port that refuses every connection for as long as this object lives. Closing a
// listener and reusing its port races with every other process on the machine, which may be
// given the same ephemeral port; a socket that is bound but never listens keeps the port taken
// and makes the kernel answer each connection attempt with a reset.
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort() : socket_(io_, boost::asio::ip::tcp::v4()) {
        socket_.bind({boost::asio::ip::make_address("127.0.0.1"), 0});
    }

    [[nodiscard]] unsigned short Port() const { return socket_.local_endpoint().port(); }
    [[nodiscard]] std::string Origin(const std::string& scheme) const {
        return scheme + "://127.0.0.1:" + std::to_string(Port());
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
};

}  // namespace plat::net::testing
