#include "AlternatePushChannel/Utf8Text.h"

namespace AlternatePushChannel::Library::detail {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

struct Lead {
    std::size_t continuations;  // bytes after the lead
    std::uint8_t low;           // range of the first continuation byte
    std::uint8_t high;
};

// The shape a lead byte announces; none for a byte that cannot start a sequence.
[[nodiscard]] bool ReadLead(std::uint8_t b, Lead& lead) noexcept {
    if (b >= 0xC2 && b <= 0xDF) {
        lead = {1, 0x80, 0xBF};
    } else if (b == 0xE0) {
        lead = {2, 0xA0, 0xBF};
    } else if (b == 0xED) {
        lead = {2, 0x80, 0x9F};  // no surrogates
    } else if (b >= 0xE1 && b <= 0xEF) {
        lead = {2, 0x80, 0xBF};
    } else if (b == 0xF0) {
        lead = {3, 0x90, 0xBF};
    } else if (b >= 0xF1 && b <= 0xF3) {
        lead = {3, 0x80, 0xBF};
    } else if (b == 0xF4) {
        lead = {3, 0x80, 0x8F};  // nothing above U+10FFFF
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string Utf8Text(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = bytes[i];
        if (b < 0x80) {
            text.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        Lead lead{};
        if (!ReadLead(b, lead)) {
            text += kReplacement;
            ++i;
            continue;
        }
        std::size_t good = 1;  // bytes of the sequence read so far
        while (good <= lead.continuations && i + good < bytes.size()) {
            const auto next = bytes[i + good];
            const auto low = good == 1 ? lead.low : std::uint8_t{0x80};
            const auto high = good == 1 ? lead.high : std::uint8_t{0xBF};
            if (next < low || next > high) {
                break;
            }
            ++good;
        }
        if (good == lead.continuations + 1) {
            text.append(reinterpret_cast<const char*>(bytes.data() + i), good);
        } else {
            text += kReplacement;
        }
        i += good;
    }
    return text;
}

}  // namespace AlternatePushChannel::Library::detail
