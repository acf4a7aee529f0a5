/*
 * Converts between UTF-16 and UTF-8 through ICU, sizing the output with a first pass that writes
 * nothing and filling it with a second. Empty input returns early.
 */
#include "Text.h"

#include <unicode/ustring.h>

namespace plat::corepwa {

std::string ToUtf8(std::u16string_view text) {
    if (text.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const auto* source = reinterpret_cast<const UChar*>(text.data());
    const auto sourceLength = static_cast<int32_t>(text.size());
    u_strToUTF8WithSub(nullptr, 0, &length, source, sourceLength, 0xFFFD, nullptr, &status);
    std::string out(static_cast<std::size_t>(length), '\0');
    // The sizing pass has no buffer, so it leaves a buffer overflow error in status, and ICU
    // functions do nothing when entered with a failure status. Without this reset the result would
    // stay all NUL characters.
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), length, &length, source, sourceLength, 0xFFFD, nullptr, &status);
    return out;
}

std::u16string ToUtf16(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const auto sourceLength = static_cast<int32_t>(text.size());
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), sourceLength, 0xFFFD, nullptr, &status);
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    // Cleared for the same reason as in ToUtf8: the sizing pass ends in an overflow error.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), length, &length, text.data(),
                         sourceLength, 0xFFFD, nullptr, &status);
    return out;
}

}  // namespace plat::corepwa
