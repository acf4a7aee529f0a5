#pragma once

// Base64 in the standard alphabet with "=" padding and no line breaks (RFC 4648, section 4).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::security::Base64 {

[[nodiscard]] std::string Encode(std::span<const std::uint8_t> bytes);

// Throws plat::FormatException for a character outside the alphabet (whitespace included), a
// length that is not a multiple of four, or padding anywhere but at the end of the last group.
[[nodiscard]] std::vector<std::uint8_t> Decode(std::string_view text);

}  // namespace plat::security::Base64
