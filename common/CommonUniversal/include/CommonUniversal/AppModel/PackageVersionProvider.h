#pragma once

#include <string>

namespace Brindlewave {

class PackageVersionProvider {
public:
    PackageVersionProvider() = delete;

    // The app package's version, "{major}.{minor}.{build}.{revision}".
    [[nodiscard]] static std::string GetPackageVersion();
};

}  // namespace Brindlewave
