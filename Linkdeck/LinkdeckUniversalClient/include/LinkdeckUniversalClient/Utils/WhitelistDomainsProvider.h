#pragma once

// The domains whose subdomains may serve the web application. Every entry begins with ".", so
// only a subdomain matches, never the bare domain. They lie under the reserved ".invalid"
// domain: a fresh build reaches nothing real.

#include <string>
#include <string_view>
#include <vector>

namespace LinkdeckUniversalClient::Utils {

class WhitelistDomainsProvider {
public:
    WhitelistDomainsProvider() = delete;

    static constexpr std::string_view kWhitelistDomains =
        ".linkdeck.invalid;.linkdeck-staging.invalid;.linkdeck-cn.invalid";

    // kWhitelistDomains split at ";".
    [[nodiscard]] static std::vector<std::string> GetWhitelistDomains();
};

}  // namespace LinkdeckUniversalClient::Utils
