#pragma once

// Text helpers the vCard reader and writer share.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::corepwa::pbap::text {

[[nodiscard]] std::string Upper(std::string_view text);
[[nodiscard]] bool EqualsNoCase(std::string_view a, std::string_view b);
[[nodiscard]] std::string_view Trim(std::string_view text);
// `bytes` as UTF-8 with U+FFFD for every byte that does not start a well-formed sequence.
[[nodiscard]] std::string SanitizeUtf8(std::string_view bytes);
[[nodiscard]] std::string Latin1ToUtf8(std::string_view bytes);
// Quoted-printable: "=XX" to its byte; a malformed "=" stays as it is.
[[nodiscard]] std::string DecodeQuotedPrintable(std::string_view value);
// Base64 with any whitespace between the groups; none when it is not base64.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view value);
[[nodiscard]] std::string EncodeBase64(std::span<const std::uint8_t> bytes);

}  // namespace plat::corepwa::pbap::text
