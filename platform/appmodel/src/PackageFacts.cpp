#include "plat/appmodel/PackageFacts.h"

#include "BuildPackageVersion.h"

namespace plat::appmodel {

std::string_view PackageDisplayName() noexcept { return build::kPackageDisplayName; }

}  // namespace plat::appmodel
