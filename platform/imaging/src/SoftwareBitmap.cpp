/*
 * Constructs bitmaps, either zero-filled or around a buffer handed in. Both constructors go
 * through CheckedByteCount, so a finished bitmap has non-zero sides, a bounded pixel count and a
 * buffer of matching length.
 */
#include "plat/imaging/SoftwareBitmap.h"

#include "plat/Exception.h"

namespace plat::imaging {
namespace {

std::size_t CheckedByteCount(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) throw ArgumentException("A bitmap needs a non-zero width and height.");
    // Multiplied in 64 bits so that large sides cannot wrap around and pass the limit.
    const auto pixels = std::uint64_t{width} * height;
    if (pixels > kMaxDecodedPixels) throw ArgumentException("The bitmap is too large.");
    return static_cast<std::size_t>(pixels) * kBytesPerPixel;
}

}  // namespace

SoftwareBitmap::SoftwareBitmap(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), pixels_(CheckedByteCount(width, height)) {}

SoftwareBitmap::SoftwareBitmap(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
    if (pixels_.size() != CheckedByteCount(width, height)) {
        throw ArgumentException("The pixel buffer does not match the bitmap's size.");
    }
}

}  // namespace plat::imaging
