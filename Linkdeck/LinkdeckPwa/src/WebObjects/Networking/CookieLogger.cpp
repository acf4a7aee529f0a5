/*
 * Writes one log line naming the cookies held for a URL, with the length of each value in place of
 * the value itself.
 */
#include "LinkdeckPwa/WebObjects/Networking/CookieLogger.h"

#include <ctime>
#include <string>

#include "Common/Logging/Logger.h"
#include "plat/net/HttpBaseProtocolFilter.h"

namespace LinkdeckPwa::WebObjects::Networking {
namespace {

// Gives an empty text for a cookie without an expiry, so its entry ends in "expires=]".
[[nodiscard]] std::string ExpiryText(const plat::net::HttpCookie& cookie) {
    if (!cookie.Expires) {
        return {};
    }
    const std::time_t when = std::chrono::system_clock::to_time_t(*cookie.Expires);
    std::tm utc{};
    gmtime_r(&when, &utc);
    // A four-digit year makes 20 characters plus the terminator, well within 32.
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

void CookieLogger::LogCookies(const std::string& url) const {
    const auto filter = plat::net::HttpBaseProtocolFilter::Create();
    std::string listed;
    for (const auto& cookie : filter->CookieManager().GetCookies(url)) {
        listed += "[" + cookie.Name + ": length=" + std::to_string(cookie.Value.size()) +
                  ", expires=" + ExpiryText(cookie) + "] ";
    }
    Brindlewave::UiCommon::Logger::Log("cookies: " + listed);
}

}  // namespace LinkdeckPwa::WebObjects::Networking
