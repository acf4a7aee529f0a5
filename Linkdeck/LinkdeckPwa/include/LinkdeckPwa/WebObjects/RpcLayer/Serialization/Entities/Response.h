#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization::Entities {

// The answer to a request. Plain value object, not synchronized.
class Response {
public:
    // Unset until assigned; a response without an error text cannot be encoded. "" is a text.
    [[nodiscard]] const std::optional<std::string>& Error() const noexcept { return error_; }
    void Error(std::optional<std::string> value) { error_ = std::move(value); }

    [[nodiscard]] bool Ok() const noexcept { return ok_; }
    void Ok(bool value) noexcept { ok_ = value; }

    // Unset (null) or empty payloads are left out of the encoding.
    [[nodiscard]] const std::optional<std::vector<std::uint8_t>>& Payload() const noexcept {
        return payload_;
    }
    void Payload(std::optional<std::vector<std::uint8_t>> value) { payload_ = std::move(value); }

    [[nodiscard]] std::uint32_t Seq() const noexcept { return seq_; }
    void Seq(std::uint32_t value) noexcept { seq_ = value; }

private:
    std::optional<std::string> error_;
    bool ok_ = false;
    std::optional<std::vector<std::uint8_t>> payload_;
    std::uint32_t seq_ = 0;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization::Entities
