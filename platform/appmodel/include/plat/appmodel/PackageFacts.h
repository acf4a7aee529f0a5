#pragma once

// What the app's package says of itself beyond its version (OsInfo has that).

#include <string_view>

namespace plat::appmodel {

// The name the user sees for the app; set at build time (LINKDECK_PACKAGE_DISPLAY_NAME).
[[nodiscard]] std::string_view PackageDisplayName() noexcept;

}  // namespace plat::appmodel
