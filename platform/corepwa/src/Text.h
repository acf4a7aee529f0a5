#pragma once

// Text as the stand-in core keeps it: narrow strings are UTF-8 (the Linux codeset), wide
// strings UTF-16. None (a null pointer at the boundary) stays apart from empty.

#include <optional>
#include <string>
#include <string_view>

namespace plat::corepwa {

using NarrowText = std::optional<std::string>;
using WideText = std::optional<std::u16string>;

[[nodiscard]] inline NarrowText Narrow(const char* text) {
    return text == nullptr ? NarrowText{} : NarrowText{text};
}
[[nodiscard]] inline WideText Wide(const char16_t* text) {
    return text == nullptr ? WideText{} : WideText{text};
}

// Conversions with U+FFFD for what does not convert (an unpaired surrogate, bad UTF-8).
[[nodiscard]] std::string ToUtf8(std::u16string_view text);
[[nodiscard]] std::u16string ToUtf16(std::string_view text);

}  // namespace plat::corepwa
