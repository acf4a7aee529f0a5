#include "plat/imaging/Bitmap.h"

#include <png.h>

#include <cstring>

#include "Jpeg.h"
#include "plat/Exception.h"
#include "plat/imaging/SoftwareBitmap.h"

namespace plat::imaging {
namespace {

constexpr std::uint32_t kOpaque = 255;

void CheckEdges(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) throw FormatException("The image declares no pixels.");
    if (width > kMaxBitmapEdge || height > kMaxBitmapEdge) {
        throw FormatException("The image is larger than 4096 by 4096 pixels.");
    }
}

std::uint8_t Premultiply(std::uint8_t colour, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((std::uint32_t{colour} * alpha + kOpaque / 2) / kOpaque);
}

struct PngImageGuard {
    png_image* image;
    ~PngImageGuard() { png_image_free(image); }
};

}  // namespace

Bitmap::Bitmap(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
    if (width == 0 || height == 0 ||
        pixels_.size() != std::size_t{width} * height * kBytesPerPixel) {
        throw ArgumentException("The pixels do not fill the bitmap.");
    }
}

std::shared_ptr<const Bitmap> DecodePngBitmap(std::span<const std::uint8_t> bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    const PngImageGuard guard{&image};
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        throw FormatException("The PNG image could not be read.");
    }
    CheckEdges(image.width, image.height);
    // The simplified reader converts every colour type and depth to 8-bit BGRA itself.
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        throw FormatException("The PNG image could not be decoded.");
    }
    for (std::size_t at = 0; at < pixels.size(); at += kBytesPerPixel) {
        const auto alpha = pixels[at + 3];
        for (std::size_t c = 0; c < 3; ++c) pixels[at + c] = Premultiply(pixels[at + c], alpha);
    }
    return std::make_shared<const Bitmap>(image.width, image.height, std::move(pixels));
}

std::shared_ptr<const Bitmap> DecodeJpegBitmap(std::span<const std::uint8_t> bytes) {
    detail::JpegHeader header;
    if (detail::DecodeJpegRgba(bytes.data(), bytes.size(), 1, &header, nullptr) != 0) {
        throw FormatException("The JPEG image could not be read.");
    }
    CheckEdges(header.width, header.height);
    std::vector<std::uint8_t> pixels(std::size_t{header.width} * header.height * kBytesPerPixel);
    if (detail::DecodeJpegRgba(bytes.data(), bytes.size(), 1, &header, pixels.data()) != 0) {
        throw FormatException("The JPEG image could not be decoded.");
    }
    // JPEG has no alpha, so premultiplying changes nothing: only red and blue swap places.
    for (std::size_t at = 0; at < pixels.size(); at += kBytesPerPixel) {
        std::swap(pixels[at], pixels[at + 2]);
    }
    return std::make_shared<const Bitmap>(header.width, header.height, std::move(pixels));
}

}  // namespace plat::imaging
