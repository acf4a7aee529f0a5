#pragma once

// UTF-8 <-> UTF-16 big-endian and UTF-8 <-> ASCII, for header values. None of them throws on
// bad input: a broken sequence becomes U+FFFD (UTF-16) or "?" (ASCII), so decoded text is
// always valid UTF-8.

#include <span>
#include <string>
#include <string_view>

#include "ObexLib/Utils/Bytes.h"

namespace ObexLib::Utils {

[[nodiscard]] Bytes EncodeUtf16Be(std::string_view utf8);
[[nodiscard]] std::string DecodeUtf16Be(std::span<const std::uint8_t> utf16be);

// One "?" per character outside ASCII (a malformed UTF-8 byte counts as one character).
[[nodiscard]] Bytes EncodeAscii(std::string_view utf8);
// One "?" per byte of 0x80 or above.
[[nodiscard]] std::string DecodeAscii(std::span<const std::uint8_t> ascii);

}  // namespace ObexLib::Utils
