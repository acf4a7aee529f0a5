#pragma once

// The packet message's wire form, written and read in place.
//
// A proto3 encoder writes a packet as its type (field 1, a varint, left out for BEGIN, the
// zero value) followed by its payload (field 2, length-delimited, left out when empty). That
// canonical form is all the writer produces and all a peer's encoder produces, so it is
// written here directly from the caller's bytes and read here as a view into the received
// ones. Any other encoding the message allows (fields repeated or reordered, unknown fields)
// is left to the full parser.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/PacketCutting.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport::wire {

inline constexpr std::uint8_t kTypeKey = 0x08;     // field 1, varint
inline constexpr std::uint8_t kPayloadKey = 0x12;  // field 2, length-delimited

// Replaces `out` with the encoding of a packet of `type` carrying `payload`.
inline void EncodePacket(PacketType type, std::span<const std::uint8_t> payload,
                         std::vector<std::uint8_t>& out) {
    out.clear();
    if (type != PacketType::BEGIN) {
        out.push_back(kTypeKey);
        out.push_back(static_cast<std::uint8_t>(type));  // every type fits in one byte
    }
    if (payload.empty()) {
        return;
    }
    out.push_back(kPayloadKey);
    for (std::uint64_t length = payload.size();; length >>= 7) {
        if (length < 0x80) {
            out.push_back(static_cast<std::uint8_t>(length));
            break;
        }
        out.push_back(static_cast<std::uint8_t>(length | 0x80));
    }
    out.insert(out.end(), payload.begin(), payload.end());
}

// A packet read in place: its payload points into the received bytes.
struct PacketView {
    std::int32_t type = 0;
    std::span<const std::uint8_t> payload;
};

// The packet, when `bytes` hold it in the canonical form; nullopt for any other encoding,
// valid or not.
[[nodiscard]] inline std::optional<PacketView> ReadCanonicalPacket(
    std::span<const std::uint8_t> bytes) {
    PacketView packet;
    std::size_t at = 0;
    if (at < bytes.size() && bytes[at] == kTypeKey) {
        if (bytes.size() < 2 || bytes[1] >= 0x80) {
            return std::nullopt;
        }
        packet.type = bytes[1];
        at = 2;
    }
    if (at == bytes.size()) {
        return packet;
    }
    if (bytes[at++] != kPayloadKey) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        if (at == bytes.size() || shift > 28) {
            return std::nullopt;
        }
        const std::uint8_t byte = bytes[at++];
        length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    if (length != bytes.size() - at) {
        return std::nullopt;
    }
    packet.payload = bytes.subspan(at);
    return packet;
}

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport::wire
