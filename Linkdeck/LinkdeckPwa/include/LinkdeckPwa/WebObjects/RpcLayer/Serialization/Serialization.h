#pragma once

// Converts between RPC messages on the wire and the entity objects script works with.
//
// Serialize and Deserialize run one at a time per serializer, first in, first out, under its
// lock; when the lock is free the returned operation is already complete on return. The
// other members take no lock and may run at any time, from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Common/Tasks/AsyncLock.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/DeserializationResponse.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Entities/Message.h"
#include "plat/Task.h"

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

    // Decodes `buffer` under the lock; fails with plat::FormatException when it is no valid
    // message. A qos sub-message is dropped.
    [[nodiscard]] plat::Task<std::shared_ptr<Entities::Message>> Deserialize(
        std::vector<std::uint8_t> buffer);

    // Encodes `msg` under the lock; fails as SerializeSync throws.
    [[nodiscard]] plat::Task<std::shared_ptr<DeserializationResponse>> Serialize(
        std::shared_ptr<Entities::Message> msg);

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

private:
    Brindlewave::Tasks::AsyncLock _deserializeLock;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization
