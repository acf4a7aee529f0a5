#pragma once

// Converts between RPC messages on the wire and the entity objects script works with.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/DeserializationResponse.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Entities/Message.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization {

class Serialization {
public:
    Serialization();
    Serialization(const Serialization&) = delete;
    Serialization& operator=(const Serialization&) = delete;
    ~Serialization();

    // Encoded size of a REQUEST message holding the three values. Takes no lock.
    [[nodiscard]] std::int32_t CalcRequestSize(
        const std::string& method, const std::optional<std::vector<std::uint8_t>>& payload,
        std::uint32_t seq) const;

    // A new REQUEST message (Type 0) whose request holds the three values; nothing is
    // encoded. Takes no lock.
    [[nodiscard]] std::shared_ptr<Entities::Message> CreateRequest(
        std::string method, std::optional<std::vector<std::uint8_t>> payload,
        std::uint32_t seq) const;

    // Encodes `msg` at once, without the lock. Throws plat::ArgumentNullException for a null
    // message, and plat::ArgumentException for a request without a method or a response
    // without an error text.
    [[nodiscard]] static std::vector<std::uint8_t> SerializeSync(const Entities::Message* msg);
    [[nodiscard]] static std::vector<std::uint8_t> SerializeSync(
        const std::shared_ptr<Entities::Message>& msg) {
        return SerializeSync(msg.get());
    }

    // Decodes `buffer` at once, without the lock. Throws plat::FormatException when it is no
    // valid message.
    [[nodiscard]] static std::shared_ptr<Entities::Message> DeserializeSync(
        std::span<const std::uint8_t> buffer);
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization
