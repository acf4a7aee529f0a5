#pragma once

// Stream sockets over the operating system's sockets, run by the process's one I/O thread:
// TCP on the loopback interface, and already connected descriptors (one end of socketpair()).

#include <cstdint>
#include <memory>

#include "plat/net/StreamSocket.h"

namespace plat::net {

// A TCP socket; ConnectAsync takes a numeric address (or "localhost") and a port number.
[[nodiscard]] std::shared_ptr<IStreamSocket> CreateTcpStreamSocket();

// A TCP listener bound to 127.0.0.1 only. BindServiceNameAsync takes a port number, or "" /
// "0" for an ephemeral port.
class TcpStreamSocketListener : public IStreamSocketListener {
public:
    [[nodiscard]] static std::shared_ptr<TcpStreamSocketListener> Create();
    // The bound port; 0 before binding.
    [[nodiscard]] virtual std::uint16_t LocalPort() const = 0;
};

// Takes ownership of `fd`, a connected stream descriptor (for example one end of
// socketpair()); ConnectAsync completes at once.
[[nodiscard]] std::shared_ptr<IStreamSocket> AdoptConnectedSocket(int fd);

}  // namespace plat::net
