/*
 * Decides whether a URL needs its region changed and which changer does it. The language code
 * comes from the string resources and the feature switch from the build configuration; both must
 * agree before a changer is even created. The build flavor then picks the changer, and the outcome
 * is logged either way.
 */
#include "LinkdeckUniversalClient/Utils/UrlDomainRegionChanger.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Resources.h"
#include "LinkdeckUniversalClient/Utils/DomainRegionChangers.h"
#include "plat/appmodel/ResourceLoader.h"

namespace LinkdeckUniversalClient::Utils {

using Brindlewave::UiCommon::Logger;
using LinkdeckSession::Configuration::BuildConfig;

std::string UrlDomainRegionChanger::ChangeDomainRegionIfNeeded(const std::string& url) {
    const auto language =
        plat::appmodel::ResourceLoader::GetForViewIndependentUse(LinkdeckSession::Resources::kResources)
            .GetString(kLanguageCodeKey);
    const bool supported =
        BuildConfig::Instance()->HasFeature(LinkdeckPwa::Feature::ChineseUrlRedirection);
    // When either condition fails, the result is a plain copy of the input, so callers get a
    // usable URL in both cases.
    auto result = (supported && language == kLanguageCode)
                      ? CreateDomainRegionChanger()->ChangeDomainRegion(url)
                      : url;
    Logger::Log(fmt::format("locale={0} supported={1} originalUrl={2} newUrl={3}", language,
                            supported ? "True" : "False", url, result));
    return result;
}

// The flavor is read on each call and the caller owns the new changer; flavors other than Zelvan
// get the default one.
std::unique_ptr<IDomainRegionChanger> UrlDomainRegionChanger::CreateDomainRegionChanger() {
    if (BuildConfig::Instance()->CurrentFlavor() == BuildConfig::Flavor::Zelvan) {
        return std::make_unique<DomainRegionChangerZelvan>();
    }
    return std::make_unique<DomainRegionChangerDefault>();
}

}  // namespace LinkdeckUniversalClient::Utils
