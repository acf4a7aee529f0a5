/*
 * Turns PNG and JPEG bytes into RGBA bitmaps and a bitmap back into JPEG bytes. DecodeImage
 * chooses a decoder by the leading signature bytes, and both decoders check the declared size
 * against the pixel limit before they allocate a pixel buffer. The encoder first flattens
 * transparency onto white, since JPEG carries no alpha. Errors reported by either library leave
 * here as exceptions.
 */
#include "plat/imaging/ImageCodec.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Jpeg.h"
#include "plat/Exception.h"

namespace plat::imaging {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<std::uint8_t, 3> kJpegSignature = {0xFF, 0xD8, 0xFF};
constexpr std::uint32_t kWhite = 255;

template <std::size_t N>
bool StartsWith(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& signature) {
    // The length test comes first, so that equal does not read past a short input.
    return bytes.size() >= N && std::equal(signature.begin(), signature.end(), bytes.begin());
}

void CheckPixelCount(std::uint32_t width, std::uint32_t height, std::uint64_t maxPixels) {
    if (width == 0 || height == 0) throw FormatException("The image declares no pixels.");
    // The product is taken in 64 bits because two 32-bit sides can overflow 32. The caller's limit
    // can lower kMaxDecodedPixels but not raise it.
    if (std::uint64_t{width} * height > std::min(maxPixels, kMaxDecodedPixels)) {
        throw NotSupportedException("The image has too many pixels to decode.");
    }
}

// Frees what the simplified reader holds, also when it gave up early (a second free is a
// no-op).
struct PngImageGuard {
    png_image* image;
    ~PngImageGuard() { png_image_free(image); }
};

SoftwareBitmap DecodePng(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    const PngImageGuard guard{&image};
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        throw FormatException("The PNG image could not be read.");
    }
    CheckPixelCount(image.width, image.height, maxPixels);
    // Must be set before the buffer is sized: PNG_IMAGE_SIZE derives the byte count from the
    // format, here 4 bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        throw FormatException("The PNG image could not be decoded.");
    }
    return SoftwareBitmap(image.width, image.height, std::move(pixels));
}

// The largest of libjpeg's scale denominators that keeps the longer edge at least `edge`.
unsigned DenominatorFor(std::uint32_t width, std::uint32_t height, std::uint32_t edge) {
    const auto longest = std::max(width, height);
    // Tries the strongest reduction first. With a longest side of 640 and an edge of 100, 640 / 8
    // = 80 falls short and 640 / 4 = 160 does not, so the result is 4. An edge of 0 asks for full
    // size.
    for (const unsigned denominator : {8U, 4U, 2U}) {
        if (edge != 0 && longest / denominator >= edge) return denominator;
    }
    return 1;
}

SoftwareBitmap DecodeJpeg(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels, std::uint32_t atLeastEdge) {
    detail::JpegHeader header;
    if (detail::DecodeJpegRgba(bytes.data(), bytes.size(), 1, &header, nullptr) != 0) {
        throw FormatException("The JPEG image could not be read.");
    }
    // The limit applies to the full declared size, even when a reduced decode would fit under it.
    CheckPixelCount(header.width, header.height, maxPixels);
    const auto denominator = DenominatorFor(header.width, header.height, atLeastEdge);
    // The header still holds the output size for scale 1. A reduced scale needs a second size-only
    // pass, because the final pass fails unless its output matches the header.
    if (denominator != 1 && detail::DecodeJpegRgba(bytes.data(), bytes.size(), denominator, &header, nullptr) != 0) {
        throw FormatException("The JPEG image could not be read.");
    }
    CheckPixelCount(header.outputWidth, header.outputHeight, maxPixels);
    std::vector<std::uint8_t> pixels(std::size_t{header.outputWidth} * header.outputHeight * kBytesPerPixel);
    if (detail::DecodeJpegRgba(bytes.data(), bytes.size(), denominator, &header, pixels.data()) != 0) {
        throw FormatException("The JPEG image could not be decoded.");
    }
    return SoftwareBitmap(header.outputWidth, header.outputHeight, std::move(pixels));
}

std::uint8_t OverWhite(std::uint8_t colour, std::uint8_t alpha) {
    // Half of 255 is added to round to nearest: colour 100 at alpha 128 gives (12800 + 32385 +
    // 127) / 255 = 177.
    return static_cast<std::uint8_t>((std::uint32_t{colour} * alpha + kWhite * (kWhite - alpha) + kWhite / 2) / kWhite);
}

}  // namespace

SoftwareBitmap DecodeImage(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels, std::uint32_t atLeastEdge) {
    if (StartsWith(bytes, kPngSignature)) return DecodePng(bytes, maxPixels);
    if (StartsWith(bytes, kJpegSignature)) return DecodeJpeg(bytes, maxPixels, atLeastEdge);
    throw FormatException("The image is neither PNG nor JPEG.");
}

std::vector<std::uint8_t> EncodeJpeg(const SoftwareBitmap& bitmap, int quality) {
    if (quality < 1 || quality > 100) throw ArgumentOutOfRangeException("The quality must be from 1 to 100.");
    const auto rgba = bitmap.Pixels();
    std::vector<std::uint8_t> rgb(rgba.size() / kBytesPerPixel * 3);
    for (std::size_t from = 0, to = 0; from < rgba.size(); from += kBytesPerPixel, to += 3) {
        for (std::size_t c = 0; c < 3; ++c) rgb[to + c] = OverWhite(rgba[from + c], rgba[from + 3]);
    }
    std::uint8_t* encoded = nullptr;
    unsigned long length = 0;
    const auto failed = detail::EncodeJpegRgb(rgb.data(), bitmap.PixelWidth(), bitmap.PixelHeight(), quality,
                                              &encoded, &length);
    // Takes ownership before the result is tested, so the buffer is freed on the throw as well.
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> owned(encoded, &std::free);
    if (failed != 0) throw IOException("The JPEG image could not be encoded.");
    return std::vector<std::uint8_t>(encoded, encoded + length);
}

}  // namespace plat::imaging
