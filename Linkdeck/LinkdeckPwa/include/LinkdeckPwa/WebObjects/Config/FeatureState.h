#pragma once

#include <cstdint>

namespace LinkdeckPwa::WebObjects::Config {

enum class FeatureState : std::int32_t { Unavailable = 0, Disabled = 1, Enabled = 2 };

}  // namespace LinkdeckPwa::WebObjects::Config
