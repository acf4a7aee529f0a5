/*
 * Checks which cookies a URI gets from the cookie jar, judged by host, path and secure flag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "plat/net/HttpBaseProtocolFilter.h"

namespace plat::net {
namespace {

struct CookieCase {
    const char* uri;
    std::vector<std::string> names;
};

TEST(HttpCookieManager, MatchesByDomainPathAndSecureFlag) {
    auto& jar = HttpBaseProtocolFilter::CookieManager();
    // The static accessor and a new filter give the same jar, so cookies set here remain for later
    // tests in the process.
    EXPECT_EQ(&jar, &HttpBaseProtocolFilter::Create()->CookieManager());
    const auto expiry = std::chrono::system_clock::time_point(std::chrono::seconds(4102444800));
    jar.SetCookieForTesting({"plain", "v1", "jar.test", "/app", std::nullopt});
    jar.SetCookieForTesting({"secure", "v22", "jar.test", "/", expiry}, true);
    // "/app" covers "/app/x" but not "/apple", because a match has to end at a path segment. Host
    // case is ignored, a subdomain gets nothing, and the secure cookie stays out of the http
    // request.
    const std::vector<CookieCase> cases = {
        {"http://jar.test/app/x", {"plain"}},
        {"https://JAR.test/app", {"plain", "secure"}},
        {"https://jar.test/apple", {"secure"}},
        {"https://other.test/app", {}},
        {"https://sub.jar.test/app", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto& cookie : jar.GetCookies(c.uri)) {
            names.push_back(cookie.Name);
            if (cookie.Name == "secure") {
                EXPECT_EQ(cookie.Value, "v22");
                EXPECT_EQ(cookie.Expires, expiry);
            } else {
                EXPECT_EQ(cookie.Expires, std::nullopt);
            }
        }
        // Sorted so that the order in which the jar returns cookies doesn't matter.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.uri;
    }
}

}  // namespace
}  // namespace plat::net
