/*
 * Converts UTF-8 strings to big-endian UTF-16 or ASCII bytes and back. Input that cannot be
 * represented is replaced, not reported as an error: by U+FFFD on the UTF-16 side and by a
 * question mark on the ASCII side. No byte order mark or terminating NUL is added.
 */
#include "ObexLib/Utils/TextCodecs.h"

#include "plat/Utf8.h"

namespace ObexLib::Utils {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

using plat::utf8::NextCodePoint;

// Picks one to four bytes by the size of the code point; U+20AC takes three and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUnit(Bytes& out, char32_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
    out.push_back(static_cast<std::uint8_t>(unit));
}

}  // namespace

Bytes EncodeUtf16Be(std::string_view utf8) {
    Bytes out;
    out.reserve(utf8.size() * 2);
    for (std::size_t i = 0; i < utf8.size();) {
        const auto cp = NextCodePoint(utf8, i, kReplacement);
        if (cp >= 0x10000) {
            // Above U+FFFF a pair of surrogates is needed: for U+1F600, v is 0xF600 and the units
            // are D83D and DE00.
            const auto v = cp - 0x10000;
            AppendUnit(out, 0xD800 + (v >> 10));
            AppendUnit(out, 0xDC00 + (v & 0x3FF));
        } else {
            AppendUnit(out, cp);
        }
    }
    return out;
}

std::string DecodeUtf16Be(std::span<const std::uint8_t> utf16be) {
    std::string out;
    out.reserve(utf16be.size());
    // Rounds down, so an odd trailing byte is ignored.
    const auto units = utf16be.size() / 2;
    for (std::size_t k = 0; k < units; ++k) {
        const char32_t unit = (utf16be[2 * k] << 8) | utf16be[2 * k + 1];
        // A high surrogate is joined with the next unit if that is a low one; otherwise it alone
        // is replaced, and the next unit is decoded in its own right.
        if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < units) {
            const char32_t low = (utf16be[2 * k + 2] << 8) | utf16be[2 * k + 3];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    return out;
}

Bytes EncodeAscii(std::string_view utf8) {
    Bytes out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto cp = NextCodePoint(utf8, i, U'?');
        // One question mark stands for a whole code point, however many bytes it had in UTF-8.
        out.push_back(cp < 0x80 ? static_cast<std::uint8_t>(cp) : std::uint8_t{'?'});
    }
    return out;
}

std::string DecodeAscii(std::span<const std::uint8_t> ascii) {
    std::string out;
    out.reserve(ascii.size());
    for (const auto byte : ascii) {
        out += byte < 0x80 ? static_cast<char>(byte) : '?';
    }
    return out;
}

}  // namespace ObexLib::Utils
