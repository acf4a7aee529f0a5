#include "CommonUniversal/AppModel/PackageVersionProvider.h"

#include <fmt/format.h>

#include "plat/appmodel/OsInfo.h"

namespace Brindlewave {

std::string PackageVersionProvider::GetPackageVersion() {
    const auto version = plat::appmodel::OsInfo::Current()->GetPackageVersion();
    return fmt::format("{0}.{1}.{2}.{3}", version.Major, version.Minor, version.Build,
                       version.Revision);
}

}  // namespace Brindlewave
