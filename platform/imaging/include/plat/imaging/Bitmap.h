#pragma once

// A decoded picture ready for display: BGRA, 8 bits per channel, colours premultiplied by
// alpha, rows top to bottom with no padding. Immutable once built, so one instance may be
// shared between threads. The decoders here read only the given bytes and refuse a picture
// wider or higher than kMaxBitmapEdge before allocating its pixels.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace plat::imaging {

inline constexpr std::uint32_t kMaxBitmapEdge = 4096;

class Bitmap {
public:
    // Takes `pixels` (width * height * 4 bytes, premultiplied BGRA); ArgumentException for
    // another size or a zero edge.
    Bitmap(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels);

    [[nodiscard]] std::uint32_t PixelWidth() const noexcept { return width_; }
    [[nodiscard]] std::uint32_t PixelHeight() const noexcept { return height_; }
    [[nodiscard]] std::span<const std::uint8_t> Pixels() const noexcept { return pixels_; }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint8_t> pixels_;
};

// Any PNG (grey, palette, 16-bit, with or without alpha; the first frame) or a JPEG as a
// Bitmap. Throws FormatException for bytes the decoder cannot read and for a picture over
// kMaxBitmapEdge pixels on either side.
[[nodiscard]] std::shared_ptr<const Bitmap> DecodePngBitmap(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::shared_ptr<const Bitmap> DecodeJpegBitmap(std::span<const std::uint8_t> bytes);

}  // namespace plat::imaging
