// Image files as a file from anywhere may hold them. A size read from a prefix must be the
// size read from the whole input: the reader decides from the header alone. The decoders
// either refuse the input with the documented failures or give a whole bitmap, which scales
// and encodes as a thumbnail would.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "plat/Exception.h"
#include "plat/imaging/ImageCodec.h"
#include "plat/imaging/ImageScaling.h"
#include "plat/imaging/ImageSize.h"

namespace {

// Far below the production limit, so that a tiny input declaring a huge picture stays quick.
constexpr std::uint64_t kFuzzMaxPixels = 4'000'000;
constexpr std::uint32_t kThumbnailEdge = 64;

void DecodeAndShrink(std::span<const std::uint8_t> bytes) {
    try {
        // Half the inputs decode at the scale a thumbnail asks for, half at full size.
        const std::uint32_t atLeast = bytes.size() % 2 == 0 ? 0 : kThumbnailEdge;
        const auto bitmap = plat::imaging::DecodeImage(bytes, kFuzzMaxPixels, atLeast);
        if (bitmap.Pixels().size() != std::size_t{bitmap.PixelWidth()} * bitmap.PixelHeight() * 4) std::abort();
        const auto size = plat::imaging::FitLongestEdge({bitmap.PixelWidth(), bitmap.PixelHeight()}, kThumbnailEdge);
        const auto scaled = plat::imaging::Scale(bitmap, size.Width, size.Height);
        if (plat::imaging::EncodeJpeg(scaled).empty()) std::abort();
    } catch (const plat::FormatException&) {
    } catch (const plat::NotSupportedException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto whole = plat::imaging::ReadImageSize(bytes);
    if (size > 0) {
        const auto prefix = plat::imaging::ReadImageSize(bytes.first(size - 1));
        if (prefix && (!whole || !(*prefix == *whole))) std::abort();
    }
    DecodeAndShrink(bytes);
    return 0;
}
