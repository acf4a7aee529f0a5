#pragma once

#include <string>

namespace LinkdeckPwa::WebObjects::Networking {

// Diagnostics: logs the cookies the HTTP stack holds for a URL, by name, value length and
// expiry; never a value.
class CookieLogger {
public:
    // Throws FormatException for a URL that is not absolute.
    void LogCookies(const std::string& url) const;
};

}  // namespace LinkdeckPwa::WebObjects::Networking
