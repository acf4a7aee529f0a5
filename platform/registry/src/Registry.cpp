/*
 * Builds the byte payloads of registry values and converts text between UTF-8 and little-endian
 * UTF-16. Both string factories go through one helper that encodes the text and then adds a
 * terminator, while the integer factories write their bytes lowest first. Decoding reverses the
 * encoding but keeps a terminator as a character. No state is kept between calls.
 */
#include "plat/registry/Registry.h"

#include <array>

#include "plat/Utf8.h"

namespace plat::registry {
namespace {

// Indexed by the numeric value of Hive, so a name out of order would label the wrong hive.
constexpr std::array<std::string_view, kHiveCount> kHiveNames = {
    "ClassesRoot", "CurrentUser", "LocalMachine", "Users", "CurrentConfig"};

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16Unit(std::vector<std::uint8_t>& out, char16_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// Picks the length by range: 0xE9 is below 0x800 and gives C3 A9. Surrogates are not rejected
// here, so DecodeUtf16Le replaces lone ones before it calls.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

using plat::utf8::NextCodePoint;

RegistryValue StringValue(ValueType type, std::string_view utf8) {
    RegistryValue value{type, EncodeUtf16Le(utf8)};
    // Added here and not in EncodeUtf16Le, so the data size counts it: "abc" takes 8 bytes and an
    // empty string 2.
    AppendUtf16Unit(value.data, u'\0');
    return value;
}

}  // namespace

std::string ToString(Hive hive) {
    if (IsKnownHive(hive)) {
        return std::string(kHiveNames[static_cast<std::size_t>(hive)]);
    }
    return std::to_string(static_cast<std::int32_t>(hive));
}

bool IsKnownHive(Hive hive) noexcept {
    const auto number = static_cast<std::int32_t>(hive);
    return number >= 0 && number < static_cast<std::int32_t>(kHiveCount);
}

RegistryValue RegistryValue::String(std::string_view utf8) {
    return StringValue(ValueType::Sz, utf8);
}

RegistryValue RegistryValue::ExpandString(std::string_view utf8) {
    return StringValue(ValueType::ExpandSz, utf8);
}

RegistryValue RegistryValue::Dword(std::uint32_t value) {
    RegistryValue result{ValueType::Dword, {}};
    for (int k = 0; k < 4; ++k) {
        result.data.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    }
    return result;
}

RegistryValue RegistryValue::Qword(std::uint64_t value) {
    RegistryValue result{ValueType::Qword, {}};
    for (int k = 0; k < 8; ++k) {
        result.data.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    }
    return result;
}

RegistryValue RegistryValue::Binary(std::vector<std::uint8_t> bytes) {
    return {ValueType::Binary, std::move(bytes)};
}

std::vector<std::uint8_t> EncodeUtf16Le(std::string_view utf8) {
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size() * 2);
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // The loop ends only because this call moves pos forward.
        const char32_t code = NextCodePoint(utf8, pos);
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600: its upper bits, 0x3D, give D83D and its low ten bits, 0x200,
            // give DE00.
            const char32_t offset = code - 0x10000;
            AppendUtf16Unit(out, static_cast<char16_t>(0xD800 + (offset >> 10)));
            AppendUtf16Unit(out, static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            AppendUtf16Unit(out, static_cast<char16_t>(code));
        }
    }
    return out;
}

std::string DecodeUtf16Le(std::span<const std::uint8_t> bytes) {
    // The division drops an odd last byte, so unitAt never reads past the span for k below units.
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t k) -> char32_t {
        return static_cast<char32_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
    };
    std::string out;
    out.reserve(units);
    for (std::size_t k = 0; k < units; ++k) {
        const char32_t unit = unitAt(k);
        if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < units) {
            const char32_t low = unitAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                // Skips the low half just used, which would otherwise be decoded again as a lone
                // surrogate.
                ++k;
                continue;
            }
        }
        // A high surrogate without its low half is replaced alone, and the unit after it is still
        // decoded in the next round.
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    return out;
}

}  // namespace plat::registry
