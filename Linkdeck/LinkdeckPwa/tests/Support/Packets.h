#pragma once

// Builds encoded packets the way a peer would, straight from the schema.

#include <cstdint>
#include <string>
#include <vector>

#include "proto_entities/packet/packet.pb.h"

namespace LinkdeckPwa::Testing {

inline std::vector<std::uint8_t> EncodePacket(int type, const std::vector<std::uint8_t>& payload) {
    packet::Packet packet;
    packet.set_type(static_cast<packet::Packet_Type>(type));
    packet.set_payload(std::string(payload.begin(), payload.end()));
    const auto text = packet.SerializeAsString();
    return {text.begin(), text.end()};
}

// The type and payload of an encoded packet; throws when it does not decode.
struct DecodedPacket {
    int type;
    std::vector<std::uint8_t> payload;
};
inline DecodedPacket DecodePacket(const std::vector<std::uint8_t>& bytes) {
    packet::Packet packet;
    if (!packet.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        throw std::runtime_error("not a packet");
    }
    return {static_cast<int>(packet.type()), {packet.payload().begin(), packet.payload().end()}};
}

}  // namespace LinkdeckPwa::Testing
