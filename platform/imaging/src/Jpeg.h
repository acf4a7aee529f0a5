#pragma once

// libjpeg behind plain functions. libjpeg reports a fatal error by calling back, and the only
// way out of that callback is a longjmp; each function here sets its jump point itself and
// keeps no object with a destructor alive between that point and the library's calls, so the
// jump skips nothing. Callers own every buffer.

#include <cstddef>
#include <cstdint>

namespace plat::imaging::detail {

struct JpegHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;
};

// 0 on success. With no `pixels`, fills `header` with the declared size and the size the
// picture decodes to at 1/`denominator` (1, 2, 4 or 8: libjpeg scales while it decodes); with
// them, writes that many RGBA pixels there, and fails unless the decoded size is the header's.
int DecodeJpegRgba(const std::uint8_t* data, std::size_t size, unsigned denominator, JpegHeader* header,
                   std::uint8_t* pixels) noexcept;
// 0 on success. Compresses width * height RGB pixels; `*out` is malloc'd (the caller frees it,
// also on failure) and `*outSize` its length.
int EncodeJpegRgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, int quality,
                  std::uint8_t** out, unsigned long* outSize) noexcept;

}  // namespace plat::imaging::detail
