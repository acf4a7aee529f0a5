/*
 * Rewrites a URL for another region in one of two ways: by swapping a fixed text throughout, or by
 * keeping the part ahead of a configured marker and putting a configured ending after it.
 */
#include "LinkdeckUniversalClient/Utils/DomainRegionChangers.h"

#include <vector>

#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>

#include "LinkdeckSession/Resources.h"

namespace LinkdeckUniversalClient::Utils {

std::string DomainRegionChangerDefault::ChangeDomainRegion(const std::string& url) {
    return boost::algorithm::replace_all_copy(url, ".com", ".cn");
}

DomainRegionChangerZelvan::DomainRegionChangerZelvan()
    : sourceKey_(kSourceKey), targetKey_(kTargetKey) {}

std::string DomainRegionChangerZelvan::ChangeDomainRegion(const std::string& url) {
    std::vector<std::string> sources;
    boost::algorithm::split(sources, LinkdeckSession::ResourcesFixed::GetString(sourceKey_),
                            [](char c) { return c == ';'; });
    // List order decides, not position in the URL: the first source that occurs anywhere wins.
    for (const auto& source : sources) {
        const auto at = url.find(source);
        if (at != std::string::npos) {
            auto result = url.substr(0, at);
            boost::algorithm::replace_all(result, ".", "-");
            return result + LinkdeckSession::ResourcesFixed::GetString(targetKey_);
        }
    }
    return url;
}

}  // namespace LinkdeckUniversalClient::Utils
