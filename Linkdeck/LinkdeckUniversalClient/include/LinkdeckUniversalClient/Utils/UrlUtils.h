#pragma once

// The web application's address, built afresh on every call: the packaged address, then the
// signed configuration's override when it passes the checks, then the regional rewrite.

#include <string>
#include <string_view>

namespace LinkdeckUniversalClient::Utils {

class UrlUtils {
public:
    UrlUtils() = delete;

    // The packaged address's key in the fixed resources.
    static constexpr std::string_view kNavigationUrlKey = "NavigationUrl";

    // Never fails: a rejected override falls back to the packaged address, and a missing
    // resource gives "" (which then travels on as the address).
    [[nodiscard]] static std::string GetNavigationUrl();
};

}  // namespace LinkdeckUniversalClient::Utils
