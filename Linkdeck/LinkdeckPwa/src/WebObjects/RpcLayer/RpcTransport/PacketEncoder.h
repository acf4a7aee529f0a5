#pragma once

// Encodes packets into one reused message and one reused buffer, so a long send allocates
// only for its first packet.

#include <cstdint>
#include <span>
#include <vector>

#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/PacketCutting.h"
#include "proto_entities/packet/packet.pb.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {

class PacketEncoder {
public:
    // The encoded packet for one slice of `buffer`; valid until the next call.
    [[nodiscard]] std::span<const std::uint8_t> Encode(const PacketSlice& slice,
                                                       std::span<const std::uint8_t> buffer) {
        packet_.set_type(static_cast<packet::Packet_Type>(slice.type));
        packet_.mutable_payload()->assign(
            reinterpret_cast<const char*>(buffer.data() + slice.offset), slice.size);
        encoded_.resize(packet_.ByteSizeLong());
        packet_.SerializeWithCachedSizesToArray(encoded_.data());
        return encoded_;
    }

private:
    packet::Packet packet_;
    std::vector<std::uint8_t> encoded_;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
