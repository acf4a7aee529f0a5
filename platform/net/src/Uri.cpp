/*
 * Splits absolute URIs with libcurl's URL parser and normalises the parts so they can be compared.
 * Parse lowercases scheme and host, drops trailing dots from the host, and fills in port and path;
 * IsBaseOf depends on exactly that, as it compares the stored parts directly.
 */
#include "plat/net/Uri.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "plat/Exception.h"

namespace plat::net {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// An absent part and a failed lookup both give an empty string. curl allocates the text, so it is
// copied and released with curl_free.
[[nodiscard]] std::string Part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr) {
        return {};
    }
    std::string copy(text);
    curl_free(text);
    return copy;
}

// curl knows the defaults of the schemes it speaks; WebSocket ones are added here.
[[nodiscard]] std::uint16_t DefaultPort(std::string_view scheme) noexcept {
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    return 0;
}

void Lower(std::string& text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

}  // namespace

Uri Uri::Parse(std::string_view text) {
    UrlHandle url(curl_url(), &curl_url_cleanup);
    // curl needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    // Non-registered schemes are accepted as written: "wss" or "ms-appx" are absolute too.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
                    CURLUE_OK) {
        throw FormatException("Invalid URI: The format of the URI could not be determined.");
    }
    Uri uri;
    uri.text_ = copy;
    uri.scheme_ = Part(url.get(), CURLUPART_SCHEME);
    Lower(uri.scheme_);
    uri.host_ = Part(url.get(), CURLUPART_HOST);
    Lower(uri.host_);
    // Makes "example.com." and "example.com" the same host.
    while (!uri.host_.empty() && uri.host_.back() == '.') {
        uri.host_.pop_back();
    }
    const std::string port = Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!port.empty()) {
        try {
            const unsigned long value = std::stoul(port);
            uri.port_ = static_cast<std::uint16_t>(value <= 65535 ? value : 0);
        } catch (const std::exception&) {
            uri.port_ = 0;
        }
    }
    if (uri.port_ == 0) {
        uri.port_ = DefaultPort(uri.scheme_);
    }
    uri.path_ = Part(url.get(), CURLUPART_PATH);
    if (uri.path_.empty()) {
        uri.path_.push_back('/');
    }
    uri.query_ = Part(url.get(), CURLUPART_QUERY);
    uri.fragment_ = Part(url.get(), CURLUPART_FRAGMENT);
    return uri;
}

// Query and fragment are ignored, and paths are compared case-sensitively.
bool Uri::IsBaseOf(const Uri& other) const noexcept {
    if (scheme_ != other.scheme_ || host_ != other.host_ || port_ != other.port_) {
        return false;
    }
    std::string_view base = path_;
    while (!base.empty() && base.back() == '/') {
        base.remove_suffix(1);
    }
    const std::string_view path = other.path_;
    if (path == base || (base.empty() && path == "/")) {
        return true;
    }
    // The slash check keeps matches on segment borders: base "/api/" is trimmed to "/api" and
    // covers "/api/v1" but not "/apiary". Base "/" is trimmed to nothing and covers every path
    // starting with a slash.
    return path.size() > base.size() && path.substr(0, base.size()) == base &&
           path[base.size()] == '/';
}

}  // namespace plat::net
