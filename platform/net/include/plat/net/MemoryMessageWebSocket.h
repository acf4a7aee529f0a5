#pragma once

// An in-memory message WebSocket whose peer is the test: it decides the connect, delivers
// messages, closes with a code, and fails or holds sends. Events are raised on the socket's
// own event thread, in the order the controls were called.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/net/MessageWebSocket.h"

namespace plat::net {

class MemoryMessageWebSocket final : public IMessageWebSocket {
public:
    struct CloseFrame {
        std::optional<std::uint16_t> code;  // empty: a close frame without status
        std::string reason;
    };

    MemoryMessageWebSocket();
    ~MemoryMessageWebSocket() override;
    MemoryMessageWebSocket(const MemoryMessageWebSocket&) = delete;
    MemoryMessageWebSocket& operator=(const MemoryMessageWebSocket&) = delete;

    [[nodiscard]] Task<void> ConnectAsync(std::string uri) override;
    [[nodiscard]] MessageWebSocketInformation Information() const override;
    void SetSupportedProtocols(std::vector<std::string> protocols) override;
    [[nodiscard]] Task<void> SendAsync(Bytes bytes) override;
    void Close(std::int32_t code, std::string reason) override;
    void CloseWithoutStatus() override;
    [[nodiscard]] Event<MessageReceivedEventArgs>& MessageReceived() override;
    [[nodiscard]] Event<WebSocketClosedEventArgs>& Closed() override;

    // --- controls (any thread) ---
    // Completes the pending (or the next) connect with the chosen subprotocol.
    void AcceptConnect(std::string protocol = {});
    // Fails the pending (or the next) connect with `hresult`.
    void RefuseConnect(std::int32_t hresult);
    void DeliverText(std::string text);
    void DeliverBinary(Bytes bytes);
    // The peer closes: Closed is raised with this code and reason.
    void CloseFromPeer(std::uint16_t code, std::string reason = {});
    // The next send fails with `hresult`.
    void FailNextSend(std::int32_t hresult);
    // The next send stays pending until ReleaseHeldSend().
    void HoldNextSend();
    void ReleaseHeldSend();

    // --- records ---
    [[nodiscard]] std::vector<std::string> ConnectedUris() const;
    [[nodiscard]] std::vector<std::string> OfferedProtocols() const;
    [[nodiscard]] std::vector<Bytes> Sent() const;
    [[nodiscard]] std::vector<CloseFrame> CloseFrames() const;
    [[nodiscard]] bool IsConnected() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace plat::net
