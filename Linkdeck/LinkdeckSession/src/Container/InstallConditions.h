#pragma once

// What installers read at install time: the build configuration of this process.

#include <algorithm>

#include "LinkdeckPwa/Feature.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"

namespace LinkdeckSession::Container::detail {

[[nodiscard]] inline bool HasFeature(LinkdeckPwa::Feature feature) {
    const auto features = Configuration::BuildConfig::Instance()->Features();
    return std::find(features.begin(), features.end(), feature) != features.end();
}

[[nodiscard]] inline bool BluetoothOn() {
    return Configuration::BuildConfig::Instance()->BluetoothSupport();
}

}  // namespace LinkdeckSession::Container::detail
