#pragma once

// Base64url without padding (RFC 4648 section 5), over the standard Base64 codec.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace AlternatePushChannel::Library {

class WebEncoder {
public:
    WebEncoder() = delete;

    // "-" and "_" read as "+" and "/"; a missing padding is restored (a length of 1 modulo 4
    // throws plat::FormatException "Illegal base64url string!"); then strict standard Base64
    // (plat::FormatException for anything it rejects).
    [[nodiscard]] static std::vector<std::uint8_t> Base64UrlDecode(std::string_view val);

    // Standard Base64 cut at its first "=", with "+" and "/" written as "-" and "_".
    [[nodiscard]] static std::string Base64UrlEncode(std::span<const std::uint8_t> val);
};

}  // namespace AlternatePushChannel::Library
