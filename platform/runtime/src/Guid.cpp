/*
 * Creates, parses, prints and hashes 16-byte identifiers. Bytes keep the order of the text, with
 * no swapping in the first three groups, so printing a parsed value gives the same text apart from
 * braces and letter case. Parsing and printing share one table of hyphen positions. Random bytes
 * come from the system, and a failure to get them is thrown.
 */
#include "plat/Guid.h"

#include <sys/random.h>

#include <cerrno>

#include "plat/Exception.h"

namespace plat {

namespace {

constexpr std::size_t kTextLength = 36;
constexpr std::array<std::size_t, 4> kHyphenPositions{8, 13, 18, 23};
constexpr std::string_view kHexDigits = "0123456789abcdef";

constexpr bool IsHyphenPosition(std::size_t position) noexcept {
    for (const std::size_t hyphen : kHyphenPositions) {
        if (position == hyphen) return true;
    }
    return false;
}

constexpr int HexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void FillRandom(Guid::Bytes& bytes) {
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from the bytes already filled.
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw PlatformException(HResults::Fail, "The system gave no random bytes for a GUID.");
        }
        filled += static_cast<std::size_t>(got);
    }
}

}  // namespace

Guid Guid::NewGuid() {
    Bytes bytes;
    FillRandom(bytes);
    // The masks keep the random bits and overwrite the rest: 0xAB becomes 0x4B here, and 0xFF
    // becomes 0xBF below.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 10
    return Guid(bytes);
}

std::optional<Guid> Guid::TryParse(std::string_view text) noexcept {
    // Braces count only as a pair around exactly 36 characters; text with a lone brace fails one
    // of the checks below.
    if (text.size() == kTextLength + 2 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, kTextLength);
    }
    if (text.size() != kTextLength) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = HexValue(text[i]);
        if (value < 0) return std::nullopt;
        // The first digit of a pair moves up when the second arrives: 'a' then '7' gives 0x0A,
        // then 0xA7.
        bytes[digits / 2] = static_cast<std::uint8_t>(bytes[digits / 2] << 4 | value);
        ++digits;
    }
    return Guid(bytes);
}

Guid Guid::Parse(std::string_view text) {
    if (auto guid = TryParse(text)) {
        return *guid;
    }
    throw FormatException(
        "Guid should contain 32 hex digits with 4 dashes "
        "(xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx), optionally in braces.");
}

std::string Guid::ToString() const {
    std::string text;
    text.reserve(kTextLength);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // The text length doubles as the position: after four bytes it is 8, so a hyphen comes
        // before the fifth.
        if (IsHyphenPosition(text.size())) text += '-';
        text += kHexDigits[bytes_[i] >> 4];
        text += kHexDigits[bytes_[i] & 0x0F];
    }
    return text;
}

}  // namespace plat

std::size_t std::hash<plat::Guid>::operator()(const plat::Guid& guid) const noexcept {
    // FNV-1a over the octets: cheap and spreads every octet into every bit of the result.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::uint8_t octet : guid.ToBytes()) {
        hash = (hash ^ octet) * 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
}
