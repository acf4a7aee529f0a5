/*
 * Shrinks or enlarges bitmaps with a box filter and works out sizes that fit a given longest edge.
 * Scale asks BoxOf which source rows and columns a target pixel covers, then writes their rounded
 * mean. FitLongestEdge handles sizes alone and touches no pixels.
 */
#include "plat/imaging/ImageScaling.h"

#include <algorithm>
#include <array>

#include "plat/Exception.h"

namespace plat::imaging {
namespace {

// The source span [first, last) that target index `i` of `target` covers in `source`.
struct Span {
    std::uint32_t first;
    std::uint32_t last;
};

// Neighbouring boxes meet without gaps: 5 columns onto 2 give [0, 2) and [2, 5). When enlarging, a
// box can come out empty and is widened to one pixel: 4 onto 8 gives index 6 [3, 3), which becomes
// [3, 4).
Span BoxOf(std::uint32_t i, std::uint32_t target, std::uint32_t source) {
    const auto first = static_cast<std::uint32_t>(std::uint64_t{i} * source / target);
    const auto last = static_cast<std::uint32_t>(std::uint64_t{i + 1} * source / target);
    return {first, std::max(last, first + 1)};
}

}  // namespace

SoftwareBitmap Scale(const SoftwareBitmap& source, std::uint32_t width, std::uint32_t height) {
    SoftwareBitmap target(width, height);
    auto out = target.Pixels();
    std::size_t at = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto rows = BoxOf(y, height, source.PixelHeight());
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto columns = BoxOf(x, width, source.PixelWidth());
            // Colours weighted by alpha, so transparent pixels lend no colour to the mean.
            std::array<std::uint64_t, 3> colour{};
            std::uint64_t alpha = 0;
            for (auto sy = rows.first; sy < rows.last; ++sy) {
                const auto row = source.Row(sy);
                for (auto sx = columns.first; sx < columns.last; ++sx) {
                    const auto* pixel = row.data() + std::size_t{sx} * kBytesPerPixel;
                    for (std::size_t c = 0; c < 3; ++c) colour[c] += std::uint64_t{pixel[c]} * pixel[3];
                    alpha += pixel[3];
                }
            }
            const auto count = std::uint64_t{rows.last - rows.first} * (columns.last - columns.first);
            for (std::size_t c = 0; c < 3; ++c) {
                // A fully transparent box has no weight to divide by and becomes black with alpha
                // 0.
                out[at + c] = alpha == 0 ? 0 : static_cast<std::uint8_t>((colour[c] + alpha / 2) / alpha);
            }
            // Alpha is a plain mean over the box. BoxOf returns no empty span, so count is at
            // least 1.
            out[at + 3] = static_cast<std::uint8_t>((alpha + count / 2) / count);
            at += kBytesPerPixel;
        }
    }
    return target;
}

ImageSize FitLongestEdge(ImageSize source, std::uint32_t longestEdge) noexcept {
    const auto longest = std::max(source.Width, source.Height);
    // Sizes that already fit are not enlarged, and a 0 x 0 size returns before the division.
    if (longest <= longestEdge || longest == 0) return source;
    const auto scaled = [&](std::uint32_t edge) {
        const auto value = (std::uint64_t{edge} * longestEdge + longest / 2) / longest;
        // A thin side may round to 0, as 1 does in 1000 x 1 fitted to 256, so it is held at 1.
        return static_cast<std::uint32_t>(std::max<std::uint64_t>(value, 1));
    };
    return {scaled(source.Width), scaled(source.Height)};
}

}  // namespace plat::imaging
