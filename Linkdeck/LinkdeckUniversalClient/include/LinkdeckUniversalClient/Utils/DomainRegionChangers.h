#pragma once

// The two regional rewrites of the web application's address.

#include <string>
#include <string_view>

#include "LinkdeckUniversalClient/Utils/IDomainRegionChanger.h"

namespace LinkdeckUniversalClient::Utils {

// Every ".com" of the address, anywhere in it, becomes ".cn".
class DomainRegionChangerDefault final : public IDomainRegionChanger {
public:
    [[nodiscard]] std::string ChangeDomainRegion(const std::string& url) override;
};

// The edition served from its own domains: the first of the fixed resource's ";"-separated
// sources found in the address (empty entries count, and an empty source matches at once)
// ends it; what came before has every "." turned into "-" and is followed by the fixed
// resource target. No source found: the address unchanged.
class DomainRegionChangerZelvan final : public IDomainRegionChanger {
public:
    static constexpr std::string_view kSourceKey = "UrlRegionRedirectSource";
    static constexpr std::string_view kTargetKey = "UrlRegionRedirectTarget";

    DomainRegionChangerZelvan();

    [[nodiscard]] std::string ChangeDomainRegion(const std::string& url) override;

private:
    std::string sourceKey_;
    std::string targetKey_;
};

}  // namespace LinkdeckUniversalClient::Utils
