#pragma once

// The signed configuration's address override, taken only when it is secure and on a trusted
// domain.

#include <string>
#include <string_view>

namespace LinkdeckUniversalClient::Utils {

class ConfigUrlLoader {
public:
    ConfigUrlLoader() = delete;

    // The configuration's "NavigationUrl" without its trailing "/" characters when it passes
    // ValidateNewUrl, else `originalUrl` unchanged (logged at err, reported nowhere else).
    [[nodiscard]] static std::string UpdateUrlFromConfigIfNeeded(const std::string& originalUrl);

    // True when `newUrl` (empty: no override) is an absolute "https://" or "wss://" address
    // (scheme in any case) whose host is a subdomain of a trusted domain. Scheme and host are
    // read the way libcurl parses the text; a text holding a backslash, ASCII white space or a
    // control character is refused before parsing, since a browser reads such a text
    // differently (it may go to another host than the one checked here). The first rule that
    // fails is logged.
    [[nodiscard]] static bool ValidateNewUrl(std::string_view newUrl);
};

}  // namespace LinkdeckUniversalClient::Utils
