/*
 * Produces the URL to navigate to by passing the packaged address through the configuration
 * override and then the region change.
 */
#include "LinkdeckUniversalClient/Utils/UrlUtils.h"

#include "Common/Logging/Logger.h"
#include "LinkdeckSession/Resources.h"
#include "LinkdeckUniversalClient/Utils/ConfigUrlLoader.h"
#include "LinkdeckUniversalClient/Utils/UrlDomainRegionChanger.h"

namespace LinkdeckUniversalClient::Utils {

using Brindlewave::UiCommon::Logger;

std::string UrlUtils::GetNavigationUrl() {
    Logger::LogFunction();
    const auto packaged = LinkdeckSession::ResourcesFixed::GetString(kNavigationUrlKey);
    const auto configured = ConfigUrlLoader::UpdateUrlFromConfigIfNeeded(packaged);
    // Must come last, so that the region rule applies to a configured URL as well as to the
    // packaged one.
    auto url = UrlDomainRegionChanger::ChangeDomainRegionIfNeeded(configured);
    Logger::LogPrivate("url=" + url);
    return url;
}

}  // namespace LinkdeckUniversalClient::Utils
