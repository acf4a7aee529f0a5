#pragma once

// A WebSocket client for script, over the platform's message WebSocket.
//
// Threads: made on the script's thread, whose SyncContext it captures; the platform's message
// and close events are posted there, and the connect and send continuations resume there, so
// every handler runs on the constructing thread. Members may be called from any thread.
//
// Closing: Close() without a code sends a close frame without status. When the platform
// refuses a close, the object is Closed at once and lets go of the connection: nothing is
// delivered after that.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/SyncContext.h"
#include "plat/net/MessageWebSocket.h"

namespace LinkdeckPwa::WebObjects::Networking {

class MessageEventData {
public:
    MessageEventData() = default;
    explicit MessageEventData(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
    [[nodiscard]] const std::vector<std::uint8_t>& Data() const noexcept { return data_; }
    void Data(std::vector<std::uint8_t> value) { data_ = std::move(value); }

private:
    std::vector<std::uint8_t> data_;
};

using WebSocketEventHandler = std::function<void()>;
using WebSocketMessageEventHandler = std::function<void(std::shared_ptr<MessageEventData>)>;
using WebSocketErrorEventHandler = std::function<void(const std::string&)>;

class WebSocket final : public std::enable_shared_from_this<WebSocket> {
public:
    enum class ConnectionState : std::int32_t { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

    static constexpr const char* kBinaryType = "arraybuffer";
    static constexpr const char* kRequestedReason = "requested";
    static constexpr std::uint16_t kNoStatusCode = 1005;

    // Connects at once over the Beast-backed socket. Throws plat::InvalidOperationException on
    // a thread without a current SyncContext.
    [[nodiscard]] static std::shared_ptr<WebSocket> Create(std::string url);
    // The protocols are not requested: the object always connects without a subprotocol.
    [[nodiscard]] static std::shared_ptr<WebSocket> Create(std::string url,
                                                           const std::vector<std::string>& protocols);
    // Over a given platform socket (tests, other backings).
    [[nodiscard]] static std::shared_ptr<WebSocket> Create(
        std::string url, std::shared_ptr<plat::net::IMessageWebSocket> socket);
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Does nothing; kept for the script surface.
    static void SetLocation(const std::string& location);

    void Close();
    void Close(std::uint16_t code);
    void Close(std::uint16_t code, const std::string& reason);
    void Send(std::vector<std::uint8_t> data);

    [[nodiscard]] std::string BinaryType() const { return kBinaryType; }
    [[nodiscard]] std::int32_t BufferedAmount() const noexcept { return _bufferedAmount.load(); }
    [[nodiscard]] std::optional<std::string> Protocol() const;
    [[nodiscard]] ConnectionState ReadyState() const noexcept { return _readyState.load(); }
    [[nodiscard]] const std::string& Url() const noexcept { return _url; }

    [[nodiscard]] WebSocketEventHandler Onclose() const;
    [[nodiscard]] WebSocketErrorEventHandler Oneror() const;
    [[nodiscard]] WebSocketMessageEventHandler Onmessage() const;
    [[nodiscard]] WebSocketEventHandler Onopen() const;
    void Onclose(WebSocketEventHandler handler);
    void Oneror(WebSocketErrorEventHandler handler);
    void Onmessage(WebSocketMessageEventHandler handler);
    void Onopen(WebSocketEventHandler handler);

private:
    WebSocket(std::string url, std::shared_ptr<plat::net::IMessageWebSocket> socket,
              std::shared_ptr<plat::SyncContext> context);
    void Subscribe();
    plat::Task<void> ConnectAsync();
    plat::Task<void> SendAsync(std::vector<std::uint8_t> data);
    void CloseWith(std::optional<std::uint16_t> code, const std::string& reason);
    void HandleError(const std::string& message);
    void TearDown();
    [[nodiscard]] std::shared_ptr<plat::net::IMessageWebSocket> Socket() const;

    const std::string _url;
    const std::shared_ptr<plat::SyncContext> _context;
    std::atomic<ConnectionState> _readyState{ConnectionState::Closed};
    std::atomic<std::int32_t> _bufferedAmount{0};
    std::atomic<bool> _tornDown{false};

    mutable std::mutex _mutex;  // guards the socket, the protocol and the handlers
    std::shared_ptr<plat::net::IMessageWebSocket> _webSocket;
    plat::EventToken _messageToken{};
    plat::EventToken _closedToken{};
    std::optional<std::string> _protocol;
    WebSocketEventHandler _onclose;
    WebSocketErrorEventHandler _oneror;
    WebSocketMessageEventHandler _onmessage;
    WebSocketEventHandler _onopen;
};

}  // namespace LinkdeckPwa::WebObjects::Networking
