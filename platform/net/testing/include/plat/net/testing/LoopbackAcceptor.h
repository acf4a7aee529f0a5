#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace plat::net::testing {

// The accepting half of a loopback test server: listens on 127.0.0.1 at a free port and hands
// each connection, one after another, to a handler on a thread of its own, so a server says
// only what it does with a connection.
//
// The io_context is the server's: declare it before whatever keeps accepted sockets, and the
// acceptor last, so the thread has stopped before anything it touches goes away.
class LoopbackAcceptor {
public:
    using Socket = boost::asio::ip::tcp::socket;
    using Handler = std::function<void(Socket)>;

    LoopbackAcceptor(boost::asio::io_context& io, Handler handler)
        : io_(io),
          handler_(std::move(handler)),
          acceptor_(io, {boost::asio::ip::make_address("127.0.0.1"), 0}),
          port_(acceptor_.local_endpoint().port()),
          thread_([this] { Run(); }) {}

    // Ends after the connection in hand: a connection of its own wakes the blocking accept.
    ~LoopbackAcceptor() {
        stopping_ = true;
        boost::system::error_code ignored;
        Socket poke(io_);
        poke.connect({boost::asio::ip::make_address("127.0.0.1"), port_}, ignored);
        thread_.join();
    }
    LoopbackAcceptor(const LoopbackAcceptor&) = delete;
    LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

    [[nodiscard]] unsigned short Port() const noexcept { return port_; }
    [[nodiscard]] std::string Origin(const std::string& scheme,
                                     const std::string& host = "127.0.0.1") const {
        return scheme + "://" + host + ":" + std::to_string(port_);
    }

private:
    void Run() {
        while (true) {
            Socket socket(io_);
            boost::system::error_code error;
            acceptor_.accept(socket, error);
            if (stopping_) {
                return;
            }
            if (!error) {
                handler_(std::move(socket));
            }
        }
    }

    boost::asio::io_context& io_;
    Handler handler_;
    boost::asio::ip::tcp::acceptor acceptor_;
    unsigned short port_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace plat::net::testing
