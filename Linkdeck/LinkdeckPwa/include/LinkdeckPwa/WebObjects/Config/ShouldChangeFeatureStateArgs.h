#pragma once

// A request from the native side that the page switch a feature.

#include <memory>

#include "LinkdeckPwa/Feature.h"

namespace LinkdeckPwa::WebObjects::Config {

class ShouldChangeFeatureStateArgs {
public:
    ShouldChangeFeatureStateArgs(Feature feature, bool enable) : feature_(feature), enable_(enable) {}
    [[nodiscard]] static std::shared_ptr<ShouldChangeFeatureStateArgs>
    CreateShouldChangeFeatureStateArgs(Feature feature, bool enable) {
        return std::make_shared<ShouldChangeFeatureStateArgs>(feature, enable);
    }
    [[nodiscard]] Feature feature() const noexcept { return feature_; }
    [[nodiscard]] bool enable() const noexcept { return enable_; }

private:
    Feature feature_;
    bool enable_;
};

}  // namespace LinkdeckPwa::WebObjects::Config
