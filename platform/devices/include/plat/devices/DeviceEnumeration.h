#pragma once

// Finding devices: every device that matches a selector, one device by id, or a watcher.
// Components reach the process's enumeration through `Enumeration()`, which tests replace.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/Task.h"
#include "plat/devices/DeviceInformation.h"
#include "plat/devices/DeviceWatcher.h"

namespace plat::devices {

using DeviceInformationCollection = std::vector<DeviceInformation>;
// Names of the properties to report beside the ones every report carries.
using PropertyNames = std::vector<std::string>;

// Not found (0x80070490), the failure of `CreateFromIdAsync` for an unknown id.
inline constexpr std::int32_t kElementNotFound = static_cast<std::int32_t>(0x80070490);

class IDeviceEnumeration {
public:
    IDeviceEnumeration() = default;
    IDeviceEnumeration(const IDeviceEnumeration&) = delete;
    IDeviceEnumeration& operator=(const IDeviceEnumeration&) = delete;
    virtual ~IDeviceEnumeration() = default;

    // The devices matching `selector` (see AqsSelector.h), or none when the platform gave no
    // collection. A selector it cannot read fails with plat::ArgumentException.
    [[nodiscard]] virtual Task<std::optional<DeviceInformationCollection>> FindAllAsync(
        std::string selector, PropertyNames additionalProperties) = 0;
    // Fails with plat::PlatformException(kElementNotFound) for an unknown id and with
    // plat::ArgumentException for an empty one.
    [[nodiscard]] virtual Task<DeviceInformation> CreateFromIdAsync(
        std::string id, PropertyNames additionalProperties) = 0;
    // A watcher in status Created. With `kind`, only devices of that kind are reported.
    // Throws plat::ArgumentException for a selector it cannot read.
    [[nodiscard]] virtual std::shared_ptr<IDeviceWatcher> CreateWatcher(
        std::string selector, PropertyNames additionalProperties,
        std::optional<DeviceInformationKind> kind) = 0;
};

// The process's enumeration: an empty in-memory store until one is installed. Never null.
[[nodiscard]] std::shared_ptr<IDeviceEnumeration> Enumeration();
// Installs `enumeration` (null: a fresh empty store) and returns the one it replaced.
std::shared_ptr<IDeviceEnumeration> SetEnumeration(std::shared_ptr<IDeviceEnumeration> enumeration);

// Installs an enumeration for a scope (tests, the simulator).
class ScopedDeviceEnumeration {
public:
    explicit ScopedDeviceEnumeration(std::shared_ptr<IDeviceEnumeration> enumeration)
        : previous_(SetEnumeration(std::move(enumeration))) {}
    ~ScopedDeviceEnumeration() { SetEnumeration(std::move(previous_)); }
    ScopedDeviceEnumeration(const ScopedDeviceEnumeration&) = delete;
    ScopedDeviceEnumeration& operator=(const ScopedDeviceEnumeration&) = delete;

private:
    std::shared_ptr<IDeviceEnumeration> previous_;
};

}  // namespace plat::devices
