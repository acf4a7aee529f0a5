#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization {

// The bytes of an encoded message and their count (what Serialize yields, despite the name).
class DeserializationResponse {
public:
    // The pair is kept as given.
    DeserializationResponse(std::vector<std::uint8_t> buffer, std::int32_t size)
        : buffer_(std::move(buffer)), size_(size) {}

    [[nodiscard]] std::int32_t Size() const noexcept { return size_; }

    // Copies the whole stored buffer to the start of `outBuffer`; the rest of a longer array
    // is left as it was. Throws plat::ArgumentException, copying nothing, when `outBuffer` is
    // shorter than the stored buffer.
    void GetBuffer(std::span<std::uint8_t> outBuffer) const;

private:
    std::vector<std::uint8_t> buffer_;
    std::int32_t size_;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization
