#pragma once

// The features this build of the container offers, as the shell hands them over.

#include <memory>
#include <vector>

#include "LinkdeckPwa/Feature.h"

namespace LinkdeckPwa::WebObjects::Config {

class SupportedFeaturesProvider {
public:
    SupportedFeaturesProvider(std::vector<Feature> supportedFeatures, bool btSupport);
    [[nodiscard]] static std::shared_ptr<SupportedFeaturesProvider> CreateSupportedFeaturesProvider(
        std::vector<Feature> supportedFeatures, bool btSupport);

    [[nodiscard]] bool IsFeatureSupported(Feature feature) const;
    [[nodiscard]] bool IsBtSupported() const noexcept { return btSupport_; }

private:
    std::vector<Feature> features_;
    bool btSupport_;
};

}  // namespace LinkdeckPwa::WebObjects::Config
