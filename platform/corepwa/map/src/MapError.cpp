#include "corepwa/map/MapError.h"

#include <cstdint>
#include <cstring>

namespace plat::corepwa::map {

void RequireUtf8(std::string_view text, const char* what) {
    std::size_t at = 0;
    const auto fail = [what] { throw MapFormatError(std::string("invalid UTF-8 in ") + what); };
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    while (at < text.size()) {
        // Listings are mostly ASCII: skip eight such bytes at a time.
        if (text.size() - at >= sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + at, sizeof word);
            if ((word & kHighBits) == 0) {
                at += sizeof word;
                continue;
            }
        }
        const auto lead = static_cast<std::uint8_t>(text[at]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, code = lead & 0x07, least = 0x10000;
        } else {
            fail();
        }
        if (text.size() - at <= extra) {
            fail();
        }
        for (std::size_t i = 1; i <= extra; ++i) {
            const auto next = static_cast<std::uint8_t>(text[at + i]);
            if ((next & 0xC0) != 0x80) {
                fail();
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            fail();
        }
        at += extra + 1;
    }
}

}  // namespace plat::corepwa::map
