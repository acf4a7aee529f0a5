#pragma once

// One device as the platform's enumeration reported it, for script: a read-only snapshot,
// made only by the device information provider.

#include <cstdint>
#include <string>
#include <vector>

#include "plat/devices/DeviceInformation.h"

namespace LinkdeckBtPwa::WebObjects {

class DeviceInfoWrapper final {
public:
    explicit DeviceInfoWrapper(const plat::devices::DeviceInformation& deviceInfo,
                               std::vector<std::string> serviceUuids = {});

    [[nodiscard]] std::int32_t Kind() const noexcept { return _kind; }
    // Script has always read the default flag under this name.
    [[nodiscard]] bool IsDafault() const noexcept { return _isDefault; }
    [[nodiscard]] bool IsEnabled() const noexcept { return _isEnabled; }
    [[nodiscard]] const std::string& Id() const noexcept { return _id; }
    [[nodiscard]] const std::string& Name() const noexcept { return _name; }
    // False when the device has no pairing information.
    [[nodiscard]] bool IsPaired() const noexcept { return _isPaired; }
    // The container's GUID in lower-case 8-4-4-4-12 form, "" when no container property
    // holds a GUID.
    [[nodiscard]] const std::string& ContainerId() const noexcept { return _containerId; }
    // "" when the address property is absent or not text.
    [[nodiscard]] const std::string& DeviceAddress() const noexcept { return _deviceAddress; }
    [[nodiscard]] const std::vector<std::string>& ServiceUuids() const noexcept { return _serviceUuids; }

private:
    std::int32_t _kind;
    bool _isDefault;
    bool _isEnabled;
    std::string _id;
    std::string _name;
    bool _isPaired;
    std::string _containerId;
    std::string _deviceAddress;
    std::vector<std::string> _serviceUuids;
};

}  // namespace LinkdeckBtPwa::WebObjects
