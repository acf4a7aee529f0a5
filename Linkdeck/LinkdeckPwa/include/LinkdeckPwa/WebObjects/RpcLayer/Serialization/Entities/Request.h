#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization::Entities {

// A call of a named method on the peer. Plain value object, not synchronized.
class Request {
public:
    // Unset until assigned; a request without a method cannot be encoded. "" is a method.
    [[nodiscard]] const std::optional<std::string>& Method() const noexcept { return method_; }
    void Method(std::optional<std::string> value) { method_ = std::move(value); }

    // Unset (null) or empty payloads are left out of the encoding.
    [[nodiscard]] const std::optional<std::vector<std::uint8_t>>& Payload() const noexcept {
        return payload_;
    }
    void Payload(std::optional<std::vector<std::uint8_t>> value) { payload_ = std::move(value); }

    [[nodiscard]] std::uint32_t Seq() const noexcept { return seq_; }
    void Seq(std::uint32_t value) noexcept { seq_ = value; }

private:
    std::optional<std::string> method_;
    std::optional<std::vector<std::uint8_t>> payload_;
    std::uint32_t seq_ = 0;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization::Entities
