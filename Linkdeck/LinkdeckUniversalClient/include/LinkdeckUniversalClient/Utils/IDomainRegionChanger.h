#pragma once

// Rewrites the web application's address for a region that is served from other domains.

#include <string>

namespace LinkdeckUniversalClient::Utils {

class IDomainRegionChanger {
public:
    IDomainRegionChanger() = default;
    IDomainRegionChanger(const IDomainRegionChanger&) = delete;
    IDomainRegionChanger& operator=(const IDomainRegionChanger&) = delete;
    virtual ~IDomainRegionChanger() = default;

    [[nodiscard]] virtual std::string ChangeDomainRegion(const std::string& url) = 0;
};

}  // namespace LinkdeckUniversalClient::Utils
