/*
 * Turns what a fetch brings back into what a page needs, by plain text scanning without an HTML or
 * URL parser. A content type decides between script and HTML, an HTML text yields the bodies of
 * its script elements in order, and a redirect target or page link is resolved against the address
 * it came from. The functions share no state and report malformed input by returning less, not by
 * throwing.
 */
#include <plat/webview/DocumentSource.h>

#include <algorithm>
#include <cctype>

namespace plat::webview {

namespace {

// The cast matters: std::tolower is undefined for a negative char, which bytes above 127 can be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Position of `needle` (lower case) in `text` from `from`, ignoring case; npos when absent.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.size() > text.size()) {
        return std::string_view::npos;
    }
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        if (std::equal(needle.begin(), needle.end(), text.begin() + static_cast<std::ptrdiff_t>(i),
                       [](char n, char t) { return n == Lower(t); })) {
            return i;
        }
    }
    return std::string_view::npos;
}

bool EndsTagName(char c) {
    return c == '>' || c == '/' || std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

DocumentKind KindOfContentType(std::string_view contentType) {
    std::string type;
    // Parameters are cut off and spaces dropped, so "Text/JavaScript; charset=utf-8" compares as
    // "text/javascript". Without a ';' the whole text is taken.
    for (const char c : contentType.substr(0, contentType.find(';'))) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            type.push_back(Lower(c));
        }
    }
    return type == "text/javascript" || type == "application/javascript" ? DocumentKind::Script
                                                                         : DocumentKind::Html;
}

std::vector<std::string> InlineScripts(std::string_view html) {
    std::vector<std::string> scripts;
    std::size_t at = 0;
    while (true) {
        const std::size_t open = FindNoCase(html, "<script", at);
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t nameEnd = open + 7;
        if (nameEnd < html.size() && !EndsTagName(html[nameEnd])) {
            at = nameEnd;  // "<scripts>" or "<scriptx": another element
            continue;
        }
        const std::size_t tagEnd = html.find('>', nameEnd);
        if (tagEnd == std::string_view::npos) {
            break;
        }
        // The search for the end ignores the script's own syntax, so the first "</script" closes
        // it, even inside a string literal. A script with no end is dropped; those already
        // collected are kept.
        const std::size_t close = FindNoCase(html, "</script", tagEnd + 1);
        if (close == std::string_view::npos) {
            break;
        }
        scripts.emplace_back(html.substr(tagEnd + 1, close - tagEnd - 1));
        const std::size_t closeEnd = html.find('>', close);
        if (closeEnd == std::string_view::npos) {
            break;
        }
        at = closeEnd + 1;
    }
    return scripts;
}

std::string ResolveReference(std::string_view base, std::string_view reference) {
    const std::size_t colon = reference.find(':');
    const std::size_t firstDelimiter = reference.find_first_of("/?#");
    // A colon marks a scheme only before the first delimiter: "mailto:x" is absolute, "a/b:c" is
    // relative. With no delimiter, npos is the largest value and the comparison holds.
    if (colon != std::string_view::npos && colon > 0 && colon < firstDelimiter &&
        std::isalpha(static_cast<unsigned char>(reference[0])) != 0) {
        return std::string(reference);
    }
    const std::size_t schemeEnd = base.find(':');
    if (schemeEnd == std::string_view::npos) {
        return std::string(reference);
    }
    if (reference.starts_with("//")) {
        return std::string(base.substr(0, schemeEnd + 1)).append(reference);
    }
    const std::size_t authorityStart = base.compare(schemeEnd + 1, 2, "//") == 0 ? schemeEnd + 3 : schemeEnd + 1;
    // With no path, npos becomes the base's length, so the substr calls below take the whole
    // authority.
    const std::size_t pathStart = std::min(base.find_first_of("/?#", authorityStart), base.size());
    const std::string_view withoutFragment = base.substr(0, base.find('#'));
    const std::string_view withoutQuery = withoutFragment.substr(0, withoutFragment.find('?'));
    if (reference.empty()) {
        return std::string(withoutFragment);
    }
    if (reference[0] == '#') {
        return std::string(withoutFragment).append(reference);
    }
    if (reference[0] == '?') {
        return std::string(withoutQuery).append(reference);
    }
    if (reference[0] == '/') {
        return std::string(base.substr(0, pathStart)).append(reference);
    }
    const std::size_t lastSlash = withoutQuery.rfind('/');
    if (lastSlash == std::string_view::npos || lastSlash < pathStart) {
        return std::string(base.substr(0, pathStart)).append("/").append(reference);
    }
    return std::string(withoutQuery.substr(0, lastSlash + 1)).append(reference);
}

}  // namespace plat::webview
