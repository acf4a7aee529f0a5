/*
 * Decides from the start of a URI whether it names an encrypted transport: a well-formed scheme
 * first, then https or wss in any letter case.
 */
#include "CommonUniversal/Networking/UrlSecurityVerifier.h"

namespace Brindlewave::Networking {
namespace {

// Only the text is lowered, so the prefix must be given in lower case.
[[nodiscard]] bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        char c = text[k];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[k]) {
            return false;
        }
    }
    return true;
}

[[nodiscard]] bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// RFC 3986: scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ":".
[[nodiscard]] bool HasScheme(std::string_view uri) {
    if (uri.empty() || !IsAsciiLetter(uri[0])) {
        return false;
    }
    for (std::size_t k = 1; k < uri.size(); ++k) {
        const char c = uri[k];
        if (c == ':') {
            return true;
        }
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

}  // namespace

bool UrlSecurityVerifier::IsSecure(std::string_view uri) {
    if (!HasScheme(uri)) {
        return false;
    }
    return StartsWithIgnoringCase(uri, "https://") || StartsWithIgnoringCase(uri, "wss://");
}

}  // namespace Brindlewave::Networking
