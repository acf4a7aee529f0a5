#pragma once

// Packs text as raw DEFLATE (RFC 1951: no zlib or gzip wrapper), as the background script
// cache stores it. Any thread, at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plat/Exception.h"

namespace Brindlewave::Compression {

// Data that does not inflate.
PLAT_DECLARE_EXCEPTION(InvalidDataException, plat::SystemException,
                       "System.IO.InvalidDataException", plat::HResults::SystemError,
                       "Found invalid data while decoding.");

class Compression {
public:
    Compression() = delete;

    // The text's UTF-8 bytes deflated at the library's default level.
    [[nodiscard]] static std::vector<std::uint8_t> Compress(std::string_view data);
    // Throws InvalidDataException unless `data` is exactly one complete raw DEFLATE stream: a
    // truncated stream, trailing bytes or a wrapped (zlib, gzip) stream all fail.
    [[nodiscard]] static std::string Decompress(const std::vector<std::uint8_t>& data);
};

}  // namespace Brindlewave::Compression
