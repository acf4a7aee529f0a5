/*
 * Converts bytes to Base64 text and back, using the standard alphabet with mandatory padding.
 * Encode looks characters up in the alphabet; Decode uses a reverse table built from that same
 * alphabet at compile time, so the two cannot disagree. Malformed text ends in a FormatException,
 * and nothing is skipped, not even white space.
 */
#include "plat/security/Base64.h"

#include <array>

#include "plat/Exception.h"

namespace plat::security::Base64 {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::int8_t kInvalid = -1;

// Indexed by character code: 'A' gives 0, '/' gives 63, and whatever is outside the alphabet, '='
// included, gives kInvalid.
constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    table.fill(kInvalid);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}

constexpr auto kDecodeTable = MakeDecodeTable();

[[noreturn]] void Reject(std::string_view why) {
    throw FormatException("The input is not a valid Base-64 string: " + std::string(why) + ".");
}

}  // namespace

std::string Encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Rounds up to whole groups of three: 4 bytes give 6 / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += kAlphabet[(group >> 6) & 0x3F];
        text += kAlphabet[group & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes remain, and the missing ones count as zero bits. The single byte 0x4D
        // becomes group 0x4D0000, whose top two sextets are 19 and 16, so the text is "TQ==".
        const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : kPad;
        text += kPad;
    }
    return text;
}

std::vector<std::uint8_t> Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        Reject("its length is not a multiple of four");
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == kPad) {
        // Reading the second-last character is in range, since a non-empty text that got this far
        // has at least four.
        padding = text[text.size() - 2] == kPad ? 2 : 1;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    const std::size_t data_chars = text.size() - padding;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const std::size_t at = i + j;
            std::int8_t value = 0;
            // Positions in the trailing padding add zero bits. An '=' anywhere before them fails
            // the table lookup, so "====" is rejected at its first character.
            if (at < data_chars) {
                value = kDecodeTable[static_cast<unsigned char>(text[at])];
                if (value == kInvalid) {
                    Reject(text[at] == kPad ? "misplaced padding"
                                            : "a character outside the alphabet");
                }
            }
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        // Only the last group can yield fewer than three bytes. "TWE=" has 3 data characters and 1
        // of padding, so group 0x4D6100 produces 3 - 1 = 2 bytes, 0x4D and 0x61.
        const std::size_t produced = i + 4 <= data_chars ? 3 : 3 - padding;
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (produced > 1) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        }
        if (produced > 2) {
            bytes.push_back(static_cast<std::uint8_t>(group));
        }
    }
    return bytes;
}

}  // namespace plat::security::Base64
