#pragma once

#include <cstdint>
#include <span>

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {

// Where the write handler puts its packets: normally a data channel.
class ITransportWriter {
public:
    ITransportWriter() = default;
    ITransportWriter(const ITransportWriter&) = delete;
    ITransportWriter& operator=(const ITransportWriter&) = delete;
    virtual ~ITransportWriter() = default;

    // Hands one encoded packet over as one binary message. The bytes are valid only during
    // the call. Throws when the packet was not taken.
    virtual void Write(std::span<const std::uint8_t> packet) = 0;
    // Bytes queued and not yet sent, at this moment. May throw (no channel any more).
    [[nodiscard]] virtual std::uint64_t SendBufferSize() = 0;
    // The pause mark: no packet is written while SendBufferSize() is at or above it.
    [[nodiscard]] virtual std::uint64_t MaxSendBufferSize() const = 0;
    // Payload bytes per packet.
    [[nodiscard]] virtual std::uint64_t PacketSize() const = 0;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
