/*
 * Turns MAP application parameters into bytes and back, and converts single values on the way.
 * Encode and Decode mirror each other and keep the order and any repeated tags. Find returns the
 * first match for a tag, and FindNumber reads its number through Find. No state is kept between
 * calls.
 */
#include "corepwa/map/AppParams.h"

#include <fmt/format.h>

#include "corepwa/map/MapError.h"

namespace plat::corepwa::map {

AppParam U8Param(std::uint8_t tag, std::uint8_t value) {
    return {tag, Bytes{value}};
}

AppParam U16Param(std::uint8_t tag, std::uint16_t value) {
    // High byte first: 300 (0x012C) becomes 01 2C, which FindNumber reads back as (1 << 8) | 0x2C
    // = 300.
    return {tag, Bytes{static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}};
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Takes both letter cases, while HexId writes upper case, so an id passed through both can come
// back in another case.
std::optional<AppParam> ConversationIdParam(std::string_view hexId) {
    constexpr std::size_t kDigits = 32;
    if (hexId.size() != kDigits) {
        return std::nullopt;
    }
    AppParam param{tags::ConversationId, {}};
    for (std::size_t i = 0; i < kDigits; i += 2) {
        const int high = HexValue(hexId[i]);
        const int low = HexValue(hexId[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        param.value.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return param;
}

Bytes Encode(const AppParams& params) {
    Bytes out;
    for (const auto& param : params) {
        out.push_back(param.tag);
        out.push_back(static_cast<std::uint8_t>(param.value.size()));
        out.insert(out.end(), param.value.begin(), param.value.end());
    }
    return out;
}

AppParams Decode(std::span<const std::uint8_t> bytes) {
    AppParams params;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 2) {
            throw MapFormatError("application parameter header truncated");
        }
        const std::uint8_t tag = bytes[at];
        const std::size_t length = bytes[at + 1];
        at += 2;
        // Compares what is left with what is claimed, so the subtraction cannot wrap: `at` is at
        // most the size here. A length of 0 passes and gives an empty value.
        if (bytes.size() - at < length) {
            throw MapFormatError("application parameter runs past the end");
        }
        params.push_back({tag, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(at + length))});
        at += length;
    }
    return params;
}

// The pointer leads into `params` and holds only while that vector is neither changed nor
// destroyed.
const AppParam* Find(const AppParams& params, std::uint8_t tag) {
    for (const auto& param : params) {
        if (param.tag == tag) {
            return &param;
        }
    }
    return nullptr;
}

std::optional<std::uint64_t> FindNumber(const AppParams& params, std::uint8_t tag) {
    const auto* param = Find(params, tag);
    // More than eight bytes would push the leading ones out of the 64-bit result, so such a value
    // counts as absent, as an empty one does.
    if (param == nullptr || param->value.empty() || param->value.size() > 8) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const auto byte : param->value) {
        value = (value << 8) | byte;
    }
    return value;
}

std::string HexId(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (const auto byte : bytes) {
        out += fmt::format("{:02X}", byte);
    }
    return out;
}

}  // namespace plat::corepwa::map
