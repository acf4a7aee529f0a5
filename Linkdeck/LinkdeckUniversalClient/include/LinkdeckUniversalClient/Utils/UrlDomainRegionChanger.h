#pragma once

// Applies the regional rewrite when the build carries ChineseUrlRedirection and the app's
// language is exactly "zh-CN".

#include <memory>
#include <string>
#include <string_view>

#include "LinkdeckUniversalClient/Utils/IDomainRegionChanger.h"

namespace LinkdeckUniversalClient::Utils {

class UrlDomainRegionChanger {
public:
    UrlDomainRegionChanger() = delete;

    static constexpr std::string_view kLanguageCode = "zh-CN";
    // The app's language, in the localized session resources.
    static constexpr std::string_view kLanguageCodeKey = "LanguageCode";

    // The rewritten address, or `url` unchanged; logs the decision either way.
    [[nodiscard]] static std::string ChangeDomainRegionIfNeeded(const std::string& url);

    // A new changer on every call: the Zelvan edition's, else the default one.
    [[nodiscard]] static std::unique_ptr<IDomainRegionChanger> CreateDomainRegionChanger();
};

}  // namespace LinkdeckUniversalClient::Utils
