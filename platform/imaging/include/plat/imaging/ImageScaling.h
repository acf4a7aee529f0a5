#pragma once

// Resizing bitmaps. Pure functions; safe from any thread.

#include <cstdint>

#include "plat/imaging/ImageSize.h"
#include "plat/imaging/SoftwareBitmap.h"

namespace plat::imaging {

// `source` resized to width by height with a box filter: each target pixel is the
// alpha-weighted mean of the source pixels its box covers (at least one). Throws
// ArgumentException for a zero edge.
[[nodiscard]] SoftwareBitmap Scale(const SoftwareBitmap& source, std::uint32_t width, std::uint32_t height);

// The size of `source` shrunk, keeping its shape, so that its longer edge is at most
// `longestEdge` (each edge at least 1); a source already within it is returned unchanged.
[[nodiscard]] ImageSize FitLongestEdge(ImageSize source, std::uint32_t longestEdge) noexcept;

}  // namespace plat::imaging
