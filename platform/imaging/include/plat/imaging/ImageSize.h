#pragma once

// The pixel size an image declares in its header (PNG, JPEG, GIF), without decoding it.

#include <cstdint>
#include <optional>
#include <span>

namespace plat::imaging {

struct ImageSize {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// None for another format, a truncated header or a malformed one. Reads only `bytes`.
[[nodiscard]] std::optional<ImageSize> ReadImageSize(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace plat::imaging
