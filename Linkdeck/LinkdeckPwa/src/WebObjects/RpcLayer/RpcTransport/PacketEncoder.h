#pragma once

// Encodes packets into one reused buffer, so a long send allocates only for its first packet;
// each packet's payload is copied once, straight from the caller's buffer.

#include <cstdint>
#include <span>
#include <vector>

#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/PacketCutting.h"
#include "PacketWire.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {

class PacketEncoder {
public:
    // The encoded packet for one slice of `buffer`; valid until the next call.
    [[nodiscard]] std::span<const std::uint8_t> Encode(const PacketSlice& slice,
                                                       std::span<const std::uint8_t> buffer) {
        wire::EncodePacket(slice.type, buffer.subspan(slice.offset, slice.size), encoded_);
        return encoded_;
    }

private:
    std::vector<std::uint8_t> encoded_;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
