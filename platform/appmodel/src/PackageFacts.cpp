/*
 * Hands out the package's display name and family name from the build constants.
 */
#include "plat/appmodel/PackageFacts.h"

#include "BuildPackageVersion.h"

namespace plat::appmodel {

std::string_view PackageDisplayName() noexcept { return build::kPackageDisplayName; }

std::string_view PackageFamilyName() noexcept { return build::kPackageFamilyName; }

}  // namespace plat::appmodel
