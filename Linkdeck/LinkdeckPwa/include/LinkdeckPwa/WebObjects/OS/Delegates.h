#pragma once

#include <cstdint>
#include <functional>

namespace LinkdeckPwa::WebObjects::OS {

using BoolDelegate = std::function<void(bool)>;
using IntDelegate = std::function<void(std::int32_t)>;
using ThemeChangedDelegate = std::function<void(bool isDark)>;

}  // namespace LinkdeckPwa::WebObjects::OS
