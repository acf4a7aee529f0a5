#pragma once

// A message-oriented WebSocket client: whole messages in, whole binary messages out.
//
// Threads. Every operation may be called from any thread. Completions are delivered
// asynchronously (an awaiter resumes on its captured context, or on the pool). The events are
// raised on threads of the layer, never inside the call that caused them; handlers must hop to
// their own context and be quick.
//
// Closing. Close() and CloseWithoutStatus() start the closing handshake; Closed is raised once,
// when a connection that opened has ended for any reason (the peer's close, a failure, our own
// close). Closing a socket that never opened ends it without an event.
// After Closed, nothing else is raised.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/net/StreamSocket.h"

namespace plat::net {

enum class SocketMessageType : std::int32_t {
    Binary = 0,
    Utf8 = 1,
};

// One received message: text frames carry their UTF-8 bytes.
struct MessageReceivedEventArgs {
    SocketMessageType messageType = SocketMessageType::Binary;
    Bytes data;
};

struct WebSocketClosedEventArgs {
    // 1005 when the peer's close frame had no status, 1006 when the connection just ended.
    std::uint16_t code = 0;
    std::string reason;
};

struct MessageWebSocketInformation {
    // The subprotocol the server chose ("" for none).
    std::string Protocol;
};

// The close codes an endpoint may put on the wire: 1000 to 4999 except those reserved for
// reporting (1005 "no status", 1006 "abnormal", 1015 "TLS failure").
inline constexpr std::size_t kMaxCloseReasonBytes = 123;
[[nodiscard]] bool IsSendableCloseCode(std::int32_t code) noexcept;
// Throws ArgumentException for a code an endpoint must not send or a reason over 123 bytes.
void ValidateClose(std::int32_t code, std::string_view reason);

class IMessageWebSocket {
public:
    virtual ~IMessageWebSocket() = default;

    // Connects and completes the opening handshake. `uri` is ws:// or wss://. Fails with
    // PlatformException; may be called once.
    [[nodiscard]] virtual Task<void> ConnectAsync(std::string uri) = 0;
    // Valid once the connect has completed.
    [[nodiscard]] virtual MessageWebSocketInformation Information() const = 0;
    // Subprotocols to offer; set before ConnectAsync.
    virtual void SetSupportedProtocols(std::vector<std::string> protocols) = 0;
    // Sends one complete binary message; completes when it has been written.
    [[nodiscard]] virtual Task<void> SendAsync(Bytes bytes) = 0;
    // Validates as ValidateClose, then sends a close frame with this status.
    virtual void Close(std::int32_t code, std::string reason) = 0;
    // Sends a close frame that carries no status code.
    virtual void CloseWithoutStatus() = 0;

    [[nodiscard]] virtual Event<MessageReceivedEventArgs>& MessageReceived() = 0;
    [[nodiscard]] virtual Event<WebSocketClosedEventArgs>& Closed() = 0;
};

}  // namespace plat::net
