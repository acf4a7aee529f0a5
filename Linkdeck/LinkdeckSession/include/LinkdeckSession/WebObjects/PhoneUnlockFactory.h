#pragma once

// The launcher of the page that suggests setting up automatic unlock with an Android phone.

#include <memory>
#include <string_view>

#include "Common/Factory/IClassFactory.h"
#include "LinkdeckPwa/WebObjects/ResourceProvider.h"
#include "LinkdeckPwa/WebObjects/UrlLauncher.h"

namespace LinkdeckSession::WebObjects {

class PhoneUnlockFactory {
public:
    static constexpr std::string_view kUnlockUrlResource = "automaticUnlockUrlAndroid";

    PhoneUnlockFactory() = delete;

    // A new launcher of the fixed string's address. plat::FormatException when the string is
    // not an absolute URI.
    [[nodiscard]] static std::shared_ptr<LinkdeckPwa::WebObjects::UrlLauncher> Create(
        const LinkdeckPwa::WebObjects::ResourceProvider& resourceProvider,
        Brindlewave::Factory::IClassFactory& classFactory);
};

}  // namespace LinkdeckSession::WebObjects
