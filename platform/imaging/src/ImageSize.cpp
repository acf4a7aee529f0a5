/*
 * Reads the declared width and height of a PNG, GIF or JPEG without decoding pixels. ReadImageSize
 * chooses a parser by the leading bytes, and each parser checks the length before it reads a
 * field. Input that is cut short, malformed or of another format gives no value. A declared size
 * of zero is passed on as it stands.
 */
#include "plat/imaging/ImageSize.h"

#include <array>
#include <cstring>

namespace plat::imaging {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kPngHeaderEnd = 24;  // signature, IHDR length and type, width, height
constexpr std::size_t kGifHeaderEnd = 10;

std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

std::uint32_t BigEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 8) | std::uint32_t{bytes[at + 1]};
}

std::optional<ImageSize> PngSize(std::span<const std::uint8_t> bytes) {
    // IHDR has to be the first chunk: its type follows the 8 signature bytes and a 4-byte length,
    // hence offset 12.
    if (bytes.size() < kPngHeaderEnd || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    return ImageSize{BigEndian32(bytes, 16), BigEndian32(bytes, 20)};
}

std::optional<ImageSize> GifSize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kGifHeaderEnd) return std::nullopt;
    // GIF stores its sizes low byte first, unlike PNG and JPEG.
    return ImageSize{std::uint32_t{bytes[6]} | (std::uint32_t{bytes[7]} << 8),
                     std::uint32_t{bytes[8]} | (std::uint32_t{bytes[9]} << 8)};
}

bool IsStartOfFrame(std::uint8_t marker) {
    // The three excluded codes lie inside the range but do not start a frame; 0xC4, for one,
    // carries Huffman tables.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool HasNoLength(std::uint8_t marker) {
    return (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01;
}

// Walks the marker segments up to the first frame header.
std::optional<ImageSize> JpegSize(std::span<const std::uint8_t> bytes) {
    // Skips the two start bytes that ReadImageSize has already matched.
    std::size_t at = 2;
    while (at + 1 < bytes.size()) {
        if (bytes[at] != 0xFF) return std::nullopt;
        const auto marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            // Moves one byte only, since the second 0xFF may itself begin the marker.
            ++at;
            continue;
        }
        at += 2;
        if (HasNoLength(marker)) continue;
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the data
        if (at + 2 > bytes.size()) return std::nullopt;
        const auto length = BigEndian16(bytes, at);
        // The length counts its own two bytes, so a smaller value is malformed.
        if (length < 2) return std::nullopt;
        if (IsStartOfFrame(marker)) {
            // Seven bytes cover the length (2), sample precision (1), height (2) and width (2).
            // Height is stored before width.
            if (length < 7 || at + 7 > bytes.size()) return std::nullopt;
            return ImageSize{BigEndian16(bytes, at + 5), BigEndian16(bytes, at + 3)};
        }
        // A length that runs past the end stops the loop, and the result is no size.
        at += length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageSize> ReadImageSize(std::span<const std::uint8_t> bytes) noexcept {
    if (bytes.size() >= kPngSignature.size() &&
        std::memcmp(bytes.data(), kPngSignature.data(), kPngSignature.size()) == 0) {
        return PngSize(bytes);
    }
    if (bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0)) {
        return GifSize(bytes);
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return JpegSize(bytes);
    return std::nullopt;
}

}  // namespace plat::imaging
