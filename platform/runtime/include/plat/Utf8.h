#pragma once

// Strict UTF-8 decoding, one character at a time, for the codecs that turn our UTF-8 text
// into other encodings.

#include <cstddef>
#include <string_view>

namespace plat::utf8 {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the character at `pos` and advances past it. A malformed or overlong sequence, a
// surrogate or a value above U+10FFFF yields `invalid` and consumes one byte.
// Requires pos < text.size().
[[nodiscard]] char32_t NextCodePoint(std::string_view text, std::size_t& pos,
                                     char32_t invalid = kReplacementCharacter) noexcept;

}  // namespace plat::utf8
