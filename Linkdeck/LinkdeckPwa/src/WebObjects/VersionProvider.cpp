#include "LinkdeckPwa/WebObjects/VersionProvider.h"

#include <plat/ioc/Resolver.h>

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "Common/Os/WindowsVersion.h"
#include "CommonUniversal/AppModel/PackageVersionProvider.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"

namespace LinkdeckPwa::WebObjects {

using Config::ExternalConfig;

std::string VersionProvider::GetContainerFullVersion() const {
    return Brindlewave::PackageVersionProvider::GetPackageVersion();
}

std::string VersionProvider::GetWindowsBuild() const {
    const auto config = ExternalConfig::GetInstance();
    const std::uint64_t real = Brindlewave::Os::WindowsVersion::Build();
    const std::uint64_t configured = config->WindowsBuild();
    if (config->IsInternalBuild() && configured != real) {
        Brindlewave::UiCommon::Logger::Log(
            fmt::format("Overriding Windows build from {} to {}", real, configured));
        return std::to_string(configured);
    }
    return std::to_string(real);
}

std::string VersionProvider::GetWindowsRevision() const {
    const auto config = ExternalConfig::GetInstance();
    const std::uint64_t real = Brindlewave::Os::WindowsVersion::Revision();
    const std::uint64_t configured = config->WindowsRevision();
    return std::to_string(config->IsInternalBuild() && configured != real ? configured : real);
}

std::shared_ptr<VersionProvider> VersionProvider::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<VersionProvider>(resolver.Value<std::int32_t>("containerApiVersionMajor"),
                                             resolver.Value<std::int32_t>("containerApiVersionMinor"));
}

}  // namespace LinkdeckPwa::WebObjects
