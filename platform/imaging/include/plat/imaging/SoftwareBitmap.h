#pragma once

// A decoded picture in memory: straight (not premultiplied) RGBA, 8 bits per channel, rows
// top to bottom with no padding between them. A value type; safe to share once built.

#include <cstdint>
#include <span>
#include <vector>

namespace plat::imaging {

// The most pixels a decoder builds; an image declaring more is refused undecoded.
inline constexpr std::uint64_t kMaxDecodedPixels = 100'000'000;
inline constexpr std::size_t kBytesPerPixel = 4;

class SoftwareBitmap {
public:
    // A transparent black picture. Throws ArgumentException for a zero edge or more than
    // kMaxDecodedPixels pixels.
    SoftwareBitmap(std::uint32_t width, std::uint32_t height);
    // Takes `pixels` as the picture; its size must be width * height * 4 (ArgumentException).
    SoftwareBitmap(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels);

    [[nodiscard]] std::uint32_t PixelWidth() const noexcept { return width_; }
    [[nodiscard]] std::uint32_t PixelHeight() const noexcept { return height_; }
    [[nodiscard]] std::span<const std::uint8_t> Pixels() const noexcept { return pixels_; }
    [[nodiscard]] std::span<std::uint8_t> Pixels() noexcept { return pixels_; }
    [[nodiscard]] std::span<const std::uint8_t> Row(std::uint32_t y) const noexcept {
        return std::span<const std::uint8_t>(pixels_).subspan(std::size_t{y} * width_ * kBytesPerPixel,
                                                              std::size_t{width_} * kBytesPerPixel);
    }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace plat::imaging
