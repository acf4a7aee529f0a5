#pragma once

// The process's cookie jar, shared by every HTTP client (a curl share handle with the cookie
// engine on). It lives in memory for the process and is never written to disk.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::net {

struct HttpCookie {
    std::string Name;
    std::string Value;
    std::string Domain;
    std::string Path;
    std::optional<std::chrono::system_clock::time_point> Expires;  // none: a session cookie
};

class HttpCookieManager {
public:
    [[nodiscard]] static HttpCookieManager& Instance();

    // The cookies a request to `uri` would carry: domain, path and secure flag matched.
    // Throws FormatException for a URI that is not absolute.
    [[nodiscard]] std::vector<HttpCookie> GetCookies(std::string_view uri) const;

    // Test control: stores a cookie as a server would have set it.
    void SetCookieForTesting(const HttpCookie& cookie, bool secure = false);

    HttpCookieManager(const HttpCookieManager&) = delete;
    HttpCookieManager& operator=(const HttpCookieManager&) = delete;

private:
    HttpCookieManager() = default;
};

}  // namespace plat::net
