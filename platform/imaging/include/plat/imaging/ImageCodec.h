#pragma once

// Decoding PNG and JPEG files to bitmaps, and encoding bitmaps as JPEG. Pure functions; safe
// from any thread. Decoders read only the given bytes and never let a library's own error
// path unwind through our frames.

#include <cstdint>
#include <span>
#include <vector>

#include "plat/imaging/SoftwareBitmap.h"

namespace plat::imaging {

// A PNG (any bit depth or colour type; the first frame) or a JPEG (grey, YCbCr or RGB; a
// truncated scan keeps what the library could decode) as RGBA. Throws FormatException for
// anything else or a malformed file, NotSupportedException when the header declares more
// than `maxPixels` pixels (never above kMaxDecodedPixels). With `atLeastEdge`, a JPEG may
// come out smaller than declared (by 1/2, 1/4 or 1/8, decoded at that scale), its longer
// edge still at least `atLeastEdge`: for callers that shrink the picture anyway.
[[nodiscard]] SoftwareBitmap DecodeImage(std::span<const std::uint8_t> bytes,
                                         std::uint64_t maxPixels = kMaxDecodedPixels,
                                         std::uint32_t atLeastEdge = 0);

// A baseline JPEG of `bitmap` at `quality` (1 to 100; ArgumentOutOfRangeException else).
// JPEG has no alpha: the picture is laid over white first.
[[nodiscard]] std::vector<std::uint8_t> EncodeJpeg(const SoftwareBitmap& bitmap, int quality = 85);

}  // namespace plat::imaging
