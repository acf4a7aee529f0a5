#pragma once

// The edition this app is built as.

#include "LinkdeckSession/Configuration/BuildConfig.h"

namespace LinkdeckUniversalClient {

class FlavorProvider {
public:
    FlavorProvider() = delete;

    static constexpr LinkdeckSession::Configuration::BuildConfig::Flavor Value =
        LinkdeckSession::Configuration::BuildConfig::Flavor::Zelvan;
};

}  // namespace LinkdeckUniversalClient
