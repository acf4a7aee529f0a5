/*
 * Puts messages back together from data-channel packets and hands them to OnComposedData. A WHOLE
 * packet is passed on directly, while BEGIN, ONGOING and END collect bytes in stream_, with
 * position_ as the length so far. A message over the size limit is reported once and then skipped
 * up to its END or the next BEGIN. One mutex is held through DataArrived, handlers included, and
 * failures go to OnParsingError instead of the caller.
 */
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportReadHandler.h"

#include <climits>
#include <cstring>
#include <exception>
#include <optional>

#include "Common/Logging/Logger.h"
#include "PacketWire.h"
#include "proto_entities/packet/packet.pb.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

// Reads a packet in place when it is in the canonical form, else through one reused message
// (parsing into it keeps the payload's allocation from packet to packet).
struct TransportReadHandler::Decoder {
    // The packet, valid while `buffer` and this decoder are; nullopt when it is not a packet.
    [[nodiscard]] std::optional<wire::PacketView> Read(std::span<const std::uint8_t> buffer) {
        if (auto canonical = wire::ReadCanonicalPacket(buffer)) {
            return canonical;
        }
        // The cast cannot overflow, since DataArrived refuses sizes above INT_MAX before calling
        // Read.
        if (!packet.ParseFromArray(buffer.data(), static_cast<int>(buffer.size()))) {
            return std::nullopt;
        }
        const auto& payload = packet.payload();
        return wire::PacketView{
            static_cast<std::int32_t>(packet.type()),
            {reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()}};
    }

    packet::Packet packet;
};

TransportReadHandler::TransportReadHandler() : decoder_(std::make_unique<Decoder>()) {}

// Defined here because unique_ptr needs the complete Decoder type to delete it, and that type is
// defined in this file.
TransportReadHandler::~TransportReadHandler() = default;

void TransportReadHandler::DataArrived(std::span<const std::uint8_t> buffer) {
    std::lock_guard lock(mutex_);
    try {
        const auto packet = buffer.size() > static_cast<std::size_t>(INT_MAX)
                                ? std::nullopt
                                : decoder_->Read(buffer);
        if (!packet) {
            ReportLocked("The data-channel message is not a valid packet.");
            return;
        }
        const std::span<const std::uint8_t> bytes = packet->payload;
        switch (packet->type) {
            case packet::Packet::WHOLE:
                // The span goes out without touching stream_, so a message being collected is left
                // as it was.
                OnComposedData.Raise(bytes);
                break;
            case packet::Packet::BEGIN:
                StartMessageLocked();
                (void)AppendLocked(bytes);
                break;
            case packet::Packet::ONGOING:
                (void)AppendLocked(bytes);
                break;
            case packet::Packet::END:
                if (AppendLocked(bytes)) {
                    FinishMessageLocked();
                } else {
                    // The dropped message ends here; the next one is collected again.
                    dropping_ = false;
                }
                break;
            default:
                break;  // a kind this side does not know
        }
    } catch (const std::exception& failure) {
        ReportLocked(failure.what());
    } catch (...) {
        ReportLocked("Unknown error while consuming a packet.");
    }
}

void TransportReadHandler::StartMessageLocked() {
    // The oversize report has already been made and position_ is already 0, so the new message
    // starts without another report.
    if (dropping_) {
        dropping_ = false;
        return;
    }
    if (position_ > 0) {
        const auto dropped = position_;
        position_ = 0;
        ReportLocked("A new message began before the previous one ended; its " +
                     std::to_string(dropped) + " bytes were dropped.");
    }
}

bool TransportReadHandler::AppendLocked(std::span<const std::uint8_t> bytes) {
    if (dropping_) {
        return false;
    }
    // Written as a subtraction so that no sum can overflow; position_ never exceeds the limit.
    // With 10 bytes of room left, a 10-byte packet fits and an 11-byte one drops the message.
    if (bytes.size() > MAX_COMPOSED_MESSAGE_SIZE - position_) {
        dropping_ = true;
        position_ = 0;
        // Swapping with an empty vector gives the memory back, while clear() would keep the
        // capacity.
        std::vector<std::uint8_t>().swap(stream_);
        ReportLocked("The incoming message exceeds " + std::to_string(MAX_COMPOSED_MESSAGE_SIZE) +
                     " bytes and is dropped.");
        return false;
    }
    const auto end = position_ + bytes.size();
    // The buffer is not shrunk between messages, so its size can exceed the current length: after
    // a message of 5000 bytes, one of 300 leaves the size at 5000 and position_ at 300.
    if (stream_.size() < end) {
        stream_.resize(end);
    }
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) {
        std::memcpy(stream_.data() + position_, bytes.data(), bytes.size());
    }
    position_ = end;
    return true;
}

void TransportReadHandler::FinishMessageLocked() {
    const auto length = position_;
    // Reset before the hand-off: a handler that throws must not leave the next message
    // appended to this one.
    position_ = 0;
    OnComposedData.Raise(std::span<const std::uint8_t>(stream_.data(), length));
}

void TransportReadHandler::ReportLocked(const std::string& text) {
    // DataArrived also calls this from its catch blocks, where an exception from a handler would
    // escape to the caller.
    try {
        OnParsingError.Raise(text);
    } catch (const std::exception& failure) {
        Logger::Log(level_enum::warn,
                    std::string("parsing error handler failed: ") + failure.what());
    } catch (...) {
        Logger::Log(level_enum::warn, "parsing error handler failed");
    }
}

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
