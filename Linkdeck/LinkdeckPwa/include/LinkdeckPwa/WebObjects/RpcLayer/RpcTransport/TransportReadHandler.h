#pragma once

// Joins the packets of a peer data channel into messages again.
//
// Each call to DataArrived consumes one encoded packet. A WHOLE packet is handed on at once;
// BEGIN, ONGOING and END are collected, and END hands on the collected message. Packets are
// consumed strictly one after another in call order (a mutex, held only over this
// synchronous work), and both events are raised on the calling thread while it is held:
// their handlers must not call back into the same handler.
//
// Outside input is bounded: a message that grows past MAX_COMPOSED_MESSAGE_SIZE is reported
// and dropped up to its END (a WHOLE still passes, the next BEGIN starts afresh), and a BEGIN
// that arrives while a message is being collected reports that message as dropped and starts
// again at position 0.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "plat/Event.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {

class TransportReadHandler {
public:
    // The largest message this handler collects.
    static constexpr std::uint64_t MAX_COMPOSED_MESSAGE_SIZE = 64ULL * 1024 * 1024;

    TransportReadHandler();
    ~TransportReadHandler();
    TransportReadHandler(const TransportReadHandler&) = delete;
    TransportReadHandler& operator=(const TransportReadHandler&) = delete;

    // Consumes one data-channel message (one encoded packet). Never throws: every failure,
    // including one thrown by an OnComposedData handler, is reported through OnParsingError.
    // The packet has been consumed when the call returns.
    void DataArrived(std::span<const std::uint8_t> buffer);

    // A whole message. The bytes are valid only during the call: copy what you keep.
    plat::Event<std::span<const std::uint8_t>> OnComposedData;
    // A packet that could not be consumed, or a message that was dropped, with its reason.
    plat::Event<const std::string&> OnParsingError;

private:
    struct Decoder;

    void StartMessageLocked();
    // False when the message outgrew the limit and is being dropped.
    bool AppendLocked(std::span<const std::uint8_t> bytes);
    void FinishMessageLocked();
    void ReportLocked(const std::string& text);

    std::mutex mutex_;
    std::unique_ptr<Decoder> decoder_;
    // The message being collected occupies [0, position_); the vector is reused and only
    // grows, except after an oversized message, whose memory is given back.
    std::vector<std::uint8_t> stream_;
    std::uint64_t position_ = 0;
    bool dropping_ = false;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
