#pragma once

// The framing both local protocols of the app-model layer share: each frame is a 4-byte
// big-endian length, then that many bytes of body.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace plat::appmodel::detail {

// The body with its length in front.
[[nodiscard]] std::vector<std::uint8_t> PrefixWithLength(std::string_view body);

// The body as a JSON object. Throws plat::FormatException for anything else.
[[nodiscard]] nlohmann::ordered_json ParseJsonObject(std::string_view body);

// Cuts frame bodies out of the bytes of a stream.
class LengthPrefixedReader {
public:
    void Append(const std::uint8_t* data, std::size_t size);
    // The next complete body, or none yet. Throws plat::FormatException for a length over
    // `maxBytes`, at once, before the body arrives.
    [[nodiscard]] std::optional<std::string> Next(std::size_t maxBytes);
    // True when part of a frame has arrived.
    [[nodiscard]] bool MidFrame() const noexcept { return !buffer_.empty(); }

private:
    std::vector<std::uint8_t> buffer_;
};

}  // namespace plat::appmodel::detail
