#pragma once

// The web object through which script exchanges messages with the phone over one data
// channel: outgoing buffers are cut into packets and written with flow control, incoming
// packets are joined into messages and, for RpcMessage, decoded.
//
// Threads:
// - channel events arrive on the data channel object's thread (where it was made);
// - joining packets, decoding, and the hops of the open, close and error notices run on the
//   transport's own receive loop, one item at a time in arrival order;
// - every script event is posted to the main dispatcher and raised there, through the
//   conditional invocation with this object as the policy; an event without subscribers is
//   not posted, and subscribers are looked at again when it is raised;
// - Send's first write pass runs on the caller's thread; a paused send resumes on the thread
//   of the channel's buffered-amount-low event.
// Destroying the transport stops its receive loop and waits for it, except from that loop's
// own thread, which hands the wait to the thread pool.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/ITransportWriter.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportConstants.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportReadHandler.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportWriteHandler.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCDataChannelWA.h"
#include "plat/Event.h"
#include "plat/EventLoop.h"
#include "plat/Task.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {

using PwaPeerTransportVoid = std::function<void()>;
using PwaPeerTransportString = std::function<void(const std::string& msg)>;
using PwaPeerTransportByteArray = std::function<void(const std::vector<std::uint8_t>& buffer)>;
using PwaPeerTransportRpcMessage = std::function<void(
    std::int32_t type, const std::string& error, bool ok,
    const std::optional<std::vector<std::uint8_t>>& payload, std::uint32_t seq,
    std::int32_t closedReason, std::int32_t qosType, const std::string& service)>;

class PwaPeerTransport final : public CommonComponent::Subscribable,
                               public std::enable_shared_from_this<PwaPeerTransport> {
public:
    static constexpr std::uint64_t MAX_BUFFERED_AMOUNT = RpcTransport::MAX_BUFFERED_AMOUNT;
    static constexpr std::uint64_t MAX_BUFFER_AMOUNT_MARGIN =
        RpcTransport::MAX_BUFFER_AMOUNT_MARGIN;
    static constexpr std::uint64_t MAX_HEADER_SIZE = RpcTransport::MAX_HEADER_SIZE;
    static constexpr std::uint64_t MAX_SCTP_MESSAGE_SIZE = RpcTransport::MAX_SCTP_MESSAGE_SIZE;
    static constexpr std::uint64_t PACKET_SIZE = RpcTransport::PACKET_SIZE;

    // One received RPC message reduced to plain values; absent parts read as their defaults
    // (Ok true, Payload null, texts empty, numbers 0).
    struct FlattenRpcMessage {
        std::int32_t Type = 0;
        std::string Error;
        bool Ok = true;
        std::optional<std::vector<std::uint8_t>> Payload;
        std::uint32_t Seq = 0;
        std::int32_t ClosedReason = 0;
        std::int32_t QosType = 0;
        std::string Service;

        // Throws plat::FormatException when `bytes` is no RPC message.
        [[nodiscard]] static FlattenRpcMessage FromBytes(std::span<const std::uint8_t> bytes);
        friend bool operator==(const FlattenRpcMessage&, const FlattenRpcMessage&) = default;
    };

    // The write handler's view of the transport's current channel.
    class WriteHandler final : public ITransportWriter {
    public:
        explicit WriteHandler(PwaPeerTransport& me) : _me(me) {}
        // Throws plat::InvalidOperationException once the channel has been dropped, and
        // plat::IOException when the engine does not take the packet.
        void Write(std::span<const std::uint8_t> packet) override;
        // Throws plat::InvalidOperationException once the channel has been dropped.
        [[nodiscard]] std::uint64_t SendBufferSize() override;
        [[nodiscard]] std::uint64_t MaxSendBufferSize() const override {
            return MAX_BUFFERED_AMOUNT + MAX_BUFFER_AMOUNT_MARGIN;
        }
        [[nodiscard]] std::uint64_t PacketSize() const override { return PACKET_SIZE; }

    private:
        PwaPeerTransport& _me;  // owns this adapter (through the write handler)
    };

    // Puts a transport on `peer`: binary type "arraybuffer", low threshold
    // MAX_BUFFERED_AMOUNT. Throws plat::ArgumentNullException for a null channel.
    [[nodiscard]] static std::shared_ptr<PwaPeerTransport> Create(
        std::shared_ptr<WebRtc::RTCDataChannelWA> peer);
    ~PwaPeerTransport() override;
    PwaPeerTransport(const PwaPeerTransport&) = delete;
    PwaPeerTransport& operator=(const PwaPeerTransport&) = delete;

    // Script-facing members.
    plat::EventToken add_Connected(PwaPeerTransportVoid handler);
    plat::EventToken add_Disconnected(PwaPeerTransportVoid handler);
    plat::EventToken add_Error(PwaPeerTransportString handler);
    plat::EventToken add_Incoming(PwaPeerTransportByteArray handler);
    plat::EventToken add_RpcMessage(PwaPeerTransportRpcMessage handler);
    plat::EventToken add_SendBufferChanged(PwaPeerTransportVoid handler);
    // True when no send is pending; says nothing about the channel.
    [[nodiscard]] bool CanSend() const noexcept;
    // Stops listening to the channel's message, open, close and error events; a paused send
    // still resumes, and sending still works.
    void Detach();
    [[nodiscard]] bool IsConnected() const noexcept;
    void remove_Connected(plat::EventToken token);
    void remove_Disconnected(plat::EventToken token);
    void remove_Error(plat::EventToken token);
    void remove_Incoming(plat::EventToken token);
    void remove_RpcMessage(plat::EventToken token);
    void remove_SendBufferChanged(plat::EventToken token);
    // Writes `buffer` as packets. The first write pass runs inside the call; the action
    // completes when the last packet has been written, or fails with the write error (also at
    // once when a send is already pending).
    [[nodiscard]] plat::Task<void> Send(std::vector<std::uint8_t> buffer);
    // Encodes a REQUEST message holding the three values and sends it as Send does.
    [[nodiscard]] plat::Task<void> SerializeAndSend(
        std::string method, std::optional<std::vector<std::uint8_t>> payload, std::uint32_t seq);

    // Completes once every receive item queued before the call has run (at once when the
    // receive loop has stopped). Lets tests and an orderly teardown wait for the receive side.
    [[nodiscard]] plat::Task<void> WhenReceiveQueueDrained();

private:
    explicit PwaPeerTransport(std::shared_ptr<WebRtc::RTCDataChannelWA> peer);
    void Attach(const std::shared_ptr<WebRtc::RTCDataChannelWA>& peer);

    [[nodiscard]] std::shared_ptr<WebRtc::RTCDataChannelWA> Channel() const;
    void DropChannel();
    // Runs `work` on the receive loop while this transport still exists; dropped once the
    // loop has shut down.
    void Enqueue(std::function<void(PwaPeerTransport&)> work);
    // Posts the raising of `event` with `values` to the main dispatcher, if it has subscribers.
    template <typename... Args, typename... Values>
    void PostRaise(plat::Event<Args...> PwaPeerTransport::*event, Values... values);

    void OnComposed(std::vector<std::uint8_t> message);
    void OnReceiveError(const std::string& text);
    void OnBufferedAmountLow();

    std::atomic<bool> _connected{false};
    mutable std::mutex _peerMutex;
    std::shared_ptr<WebRtc::RTCDataChannelWA> _peer;  // guarded by _peerMutex
    // The channel our handlers are registered with, kept for Detach and destruction.
    const std::weak_ptr<WebRtc::RTCDataChannelWA> _subscribedChannel;
    std::mutex _subscriptionMutex;
    plat::EventToken _messageToken, _openToken, _closeToken, _errorToken, _lowToken;

    TransportWriteHandler _writeHandler;
    TransportReadHandler _readHandler;
    std::unique_ptr<plat::EventLoop> _incomingDataDispatchQueue;

    plat::Event<> _connectedEvent;
    plat::Event<> _disconnectedEvent;
    plat::Event<const std::string&> _errorEvent;
    plat::Event<const std::vector<std::uint8_t>&> _incomingEvent;
    plat::Event<std::int32_t, const std::string&, bool,
                const std::optional<std::vector<std::uint8_t>>&, std::uint32_t, std::int32_t,
                std::int32_t, const std::string&>
        _rpcMessageEvent;
    plat::Event<> _sendBufferChangedEvent;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
