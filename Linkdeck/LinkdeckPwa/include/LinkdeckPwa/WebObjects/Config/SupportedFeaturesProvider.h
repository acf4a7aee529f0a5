#pragma once

// The features this build of the container offers, as the shell hands them over.

#include <memory>
#include <vector>

#include "LinkdeckPwa/Feature.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckPwa::WebObjects::Config {

class SupportedFeaturesProvider {
public:
    SupportedFeaturesProvider(std::vector<Feature> supportedFeatures, bool btSupport);
    [[nodiscard]] static std::shared_ptr<SupportedFeaturesProvider> CreateSupportedFeaturesProvider(
        std::vector<Feature> supportedFeatures, bool btSupport);
    // From the component container, with the resolution's named arguments 
    // "supportedFeatures" (std::vector<Feature>) and "btSupport" (bool).
    [[nodiscard]] static std::shared_ptr<SupportedFeaturesProvider> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] bool IsFeatureSupported(Feature feature) const;
    [[nodiscard]] bool IsBtSupported() const noexcept { return btSupport_; }

private:
    std::vector<Feature> features_;
    bool btSupport_;
};

}  // namespace LinkdeckPwa::WebObjects::Config
