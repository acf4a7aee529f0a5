#pragma once

// The message WebSocket over Boost.Beast: ws:// over TCP and wss:// over TLS, checked against
// the system's trust store and the URI's host name. Events are raised on the I/O thread of the
// service the socket runs on. A message over 16 MiB fails the connection (Closed with 1009).

#include <cstddef>
#include <memory>

#include "plat/net/IoService.h"
#include "plat/net/MessageWebSocket.h"

namespace plat::net {

inline constexpr std::size_t kMaxWebSocketMessageBytes = 16U * 1024U * 1024U;

// A socket on `service`, which it keeps alive; with none, on an I/O service of its own.
[[nodiscard]] std::shared_ptr<IMessageWebSocket> CreateBeastMessageWebSocket(
    std::shared_ptr<IoService> service = nullptr);

}  // namespace plat::net
