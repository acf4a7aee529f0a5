#pragma once

#include <cstdint>

namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization::Entities {

// The notice that the peer session was closed. Plain value object, not synchronized.
class Closed {
public:
    // A reason of the RPC schema (USER_REQUESTED 0 ... UNPAIR 5); other values pass through.
    [[nodiscard]] std::int32_t Reason() const noexcept { return reason_; }
    void Reason(std::int32_t value) noexcept { reason_ = value; }

private:
    std::int32_t reason_ = 0;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization::Entities
