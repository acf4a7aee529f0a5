/*
 * Converts text between UTF-8 and UTF-16 with ICU, and duplicates C strings into buffers from a
 * replaceable allocator. The allocator is one process-wide atomic pointer, read anew for each
 * duplicate.
 */
#include "CoreSwigUwp/Text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <unicode/ustring.h>

#include "CoreSwigUwp/StringBuffers.h"

namespace Brindlewave::Swig {

std::u16string ToUtf16(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // Most texts that cross (handles, numbers, dates) are ASCII: widen them without ICU's
    // measuring pass and conversion.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // An ASCII byte equals its UTF-16 unit, so 0x41 simply becomes 0x0041.
        return std::u16string(text.begin(), text.end());
    }
    const auto length = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    // With no destination this call only measures: the two UTF-8 bytes of U+00E9 give `needed` =
    // 1. Ill-formed input counts as U+FFFD.
    u_strFromUTF8WithSub(nullptr, 0, &needed, text.data(), length, 0xFFFD, nullptr, &status);
    std::u16string out(static_cast<std::size_t>(needed), u'\0');
    // Measuring leaves a buffer overflow status, and ICU functions return at once when handed a
    // failure, so it must be reset before converting.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), needed, &needed, text.data(), length,
                         0xFFFD, nullptr, &status);
    return out;
}

std::string FromUtf16(std::u16string_view text) {
    if (text.empty()) {
        return {};
    }
    const auto* source = reinterpret_cast<const UChar*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    // Same two passes the other way: the single unit U+20AC measures as 3 bytes.
    u_strToUTF8WithSub(nullptr, 0, &needed, source, length, 0xFFFD, nullptr, &status);
    std::string out(static_cast<std::size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), needed, &needed, source, length, 0xFFFD, nullptr, &status);
    return out;
}

namespace {

const StringAllocator kMallocAllocator{&std::malloc, &std::free};
std::atomic<const StringAllocator*> gAllocator{&kMallocAllocator};

template <class Char>
Char* Duplicate(const Char* text) noexcept {
    if (text == nullptr) {
        return nullptr;
    }
    const auto length = std::char_traits<Char>::length(text);
    // The extra element is the terminator, which the copy below includes.
    auto* buffer =
        static_cast<Char*>(CurrentStringAllocator().allocate((length + 1) * sizeof(Char)));
    if (buffer != nullptr) {
        std::memcpy(buffer, text, (length + 1) * sizeof(Char));
    }
    return buffer;
}

}  // namespace

const StringAllocator& CurrentStringAllocator() noexcept {
    return *gAllocator.load();
}

// Stores the address, not a copy, so `allocator` must outlive its installation. The previous one
// is returned for restoring later.
const StringAllocator& SetStringAllocator(const StringAllocator& allocator) noexcept {
    return *gAllocator.exchange(&allocator);
}

char* DuplicateNarrow(const char* text) noexcept {
    return Duplicate(text);
}
char16_t* DuplicateWide(const char16_t* text) noexcept {
    return Duplicate(text);
}

}  // namespace Brindlewave::Swig
