#pragma once

// How an outgoing buffer is cut into packets: the one rule the writer, its tests and the
// benchmark share.
//
// A buffer of L bytes gives ceil(L / P) packets of at most P payload bytes each; an empty
// buffer gives none. A single packet is WHOLE; otherwise the first is BEGIN, the last END and
// every other ONGOING.

#include <cstdint>

#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {

// The values of the packet schema's type field.
enum class PacketType : std::int32_t {
    BEGIN = 0,
    ONGOING = 1,
    END = 2,
    WHOLE = 3,
};

// Where packet `index` of a buffer sits, and its type.
struct PacketSlice {
    PacketType type;
    std::uint64_t offset;
    std::uint64_t size;

    friend bool operator==(const PacketSlice&, const PacketSlice&) = default;
};

// The number of packets for a buffer of `length` bytes. Throws
// plat::ArgumentOutOfRangeException for a packet size of 0.
[[nodiscard]] constexpr std::uint64_t PacketCount(std::uint64_t length, std::uint64_t packetSize) {
    if (packetSize == 0) {
        throw plat::ArgumentOutOfRangeException("The packet size must be positive.");
    }
    return length / packetSize + (length % packetSize != 0 ? 1 : 0);
}

// Packet `index` (0 <= index < PacketCount(length, packetSize)) of a buffer of `length`
// bytes. Throws plat::ArgumentOutOfRangeException for an index past the last packet.
[[nodiscard]] constexpr PacketSlice SliceOf(std::uint64_t index, std::uint64_t length,
                                            std::uint64_t packetSize) {
    const auto count = PacketCount(length, packetSize);
    if (index >= count) {
        throw plat::ArgumentOutOfRangeException("The packet index is past the last packet.");
    }
    const auto offset = index * packetSize;
    const auto size = length - offset < packetSize ? length - offset : packetSize;
    PacketType type = PacketType::ONGOING;
    if (count == 1) {
        type = PacketType::WHOLE;
    } else if (index == 0) {
        type = PacketType::BEGIN;
    } else if (index == count - 1) {
        type = PacketType::END;
    }
    return {type, offset, size};
}

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
