#pragma once

// What the app's package says of itself beyond its version (OsInfo has that).

#include <string_view>

namespace plat::appmodel {

// The name the user sees for the app; set at build time (LINKDECK_PACKAGE_DISPLAY_NAME).
[[nodiscard]] std::string_view PackageDisplayName() noexcept;

// The app's package family name: what app services report as the caller when the app itself
// connects, and so the one name the app's private services trust. Set at build time
// (LINKDECK_PACKAGE_FAMILY_NAME).
[[nodiscard]] std::string_view PackageFamilyName() noexcept;

}  // namespace plat::appmodel
