#pragma once

// Versions the page asks about: the web-object API the native side offers, the package, and
// the running system (which an internal configuration may override).

#include <cstdint>
#include <memory>
#include <string>

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckPwa::WebObjects {

class VersionProvider {
public:
    VersionProvider(std::int32_t containerApiVersionMajor, std::int32_t containerApiVersionMinor)
        : major_(containerApiVersionMajor), minor_(containerApiVersionMinor) {}
    [[nodiscard]] static std::shared_ptr<VersionProvider> CreateVersionProvider(
        std::int32_t containerApiVersionMajor, std::int32_t containerApiVersionMinor) {
        return std::make_shared<VersionProvider>(containerApiVersionMajor, containerApiVersionMinor);
    }

    // From the component container, with the resolution's named arguments 
    // "containerApiVersionMajor" and "containerApiVersionMinor" (std::int32_t).
    [[nodiscard]] static std::shared_ptr<VersionProvider> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] std::int32_t GetApiVersionMajor() const noexcept { return major_; }
    [[nodiscard]] std::int32_t GetApiVersionMinor() const noexcept { return minor_; }
    [[nodiscard]] std::string GetContainerFullVersion() const;
    [[nodiscard]] std::string GetWindowsBuild() const;
    [[nodiscard]] std::string GetWindowsRevision() const;

private:
    std::int32_t major_;
    std::int32_t minor_;
};

}  // namespace LinkdeckPwa::WebObjects
