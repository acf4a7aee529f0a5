#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace AlternatePushChannel::Library::detail {

// The bytes as UTF-8 text: well-formed sequences are kept, and each maximal ill-formed
// subsequence becomes U+FFFD, the way a replacing UTF-8 decoder reads them.
[[nodiscard]] std::string Utf8Text(std::span<const std::uint8_t> bytes);

}  // namespace AlternatePushChannel::Library::detail
