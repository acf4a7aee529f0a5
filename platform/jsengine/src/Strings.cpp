/*
 * Converts text between UTF-8 and the engine's UTF-16 strings, and builds the value and property
 * helpers on top of those conversions. Lengths travel with the text in both directions, so an
 * embedded NUL does not end it. Script errors leave by three routes: GetProperty hands them to its
 * caller, SetProperty throws them, and ValueText swallows them.
 */
#include <plat/Utf8.h>
#include <plat/jsengine/detail/Private.h>

#include <vector>

namespace plat::jsengine::detail {

namespace {

// Does no checking of its own: a surrogate passed in would be encoded as it stands, so
// FromJSString replaces lone ones first. U+20AC takes the third branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

JSString MakeJSString(std::string_view utf8) {
    std::vector<JSChar> units;
    units.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // The loop ends only because this call moves pos forward.
        const char32_t cp = plat::utf8::NextCodePoint(utf8, pos);
        if (cp >= 0x10000) {
            // U+1F600 leaves v = 0xF600, which splits into 0xD83D and 0xDE00.
            const char32_t v = cp - 0x10000;
            units.push_back(static_cast<JSChar>(0xD800 + (v >> 10)));
            units.push_back(static_cast<JSChar>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(static_cast<JSChar>(cp));
        }
    }
    return JSString(JSStringCreateWithCharacters(units.data(), units.size()));
}

std::string FromJSString(JSStringRef text) {
    const JSChar* units = JSStringGetCharactersPtr(text);
    const std::size_t length = JSStringGetLength(text);
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const char32_t unit = units[i];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // falls through to the replacement branch.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, plat::utf8::kReplacementCharacter);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

JSValueRef MakeString(JSContextRef ctx, std::string_view utf8) {
    // The temporary string lives until the full expression ends, so the pointer from get()
    // outlasts the call.
    return JSValueMakeString(ctx, MakeJSString(utf8).get());
}

std::string ValueText(JSContextRef ctx, JSValueRef value) noexcept {
    try {
        JSValueRef exception = nullptr;
        JSString text(JSValueToStringCopy(ctx, value, &exception));
        // A failed conversion and an empty string look the same to the caller.
        if (exception != nullptr || !text) {
            return {};
        }
        return FromJSString(text.get());
    } catch (...) {
        return {};
    }
}

JSValueRef GetProperty(JSContextRef ctx, JSObjectRef object, std::string_view name,
                       JSValueRef* exception) {
    return JSObjectGetProperty(ctx, object, MakeJSString(name).get(), exception);
}

void SetProperty(JSContextRef ctx, JSObjectRef object, std::string_view name, JSValueRef value) {
    JSValueRef exception = nullptr;
    JSObjectSetProperty(ctx, object, MakeJSString(name).get(), value, kJSPropertyAttributeNone,
                        &exception);
    ThrowIfException(ctx, exception);
}

}  // namespace plat::jsengine::detail
