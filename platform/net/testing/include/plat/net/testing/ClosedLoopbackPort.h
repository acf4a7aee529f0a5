#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace plat::net::testing {

// A loopback port that refuses every connection for as long as this object lives. Closing a
// listener and reusing its port races with every other process on the machine, which may be
// given the same ephemeral port; a socket that is bound but never listens keeps the port taken
// and makes the kernel answer each connection attempt with a reset. Plain sockets: the suites
// that use it also build under ThreadSanitizer, where Asio's fences do not compile.
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            Close();
            throw std::runtime_error("no loopback port could be reserved");
        }
        port_ = ntohs(address.sin_port);
    }
    ~ClosedLoopbackPort() { Close(); }
    ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
    ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;

    [[nodiscard]] unsigned short Port() const noexcept { return port_; }
    [[nodiscard]] std::string Origin(const std::string& scheme) const {
        return scheme + "://127.0.0.1:" + std::to_string(port_);
    }

private:
    void Close() noexcept {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    int fd_;
    unsigned short port_ = 0;
};

}  // namespace plat::net::testing
