#pragma once

// The LE name shortening and the LE time limits. One shared instance per container.

#include <chrono>
#include <memory>
#include <string>

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth {

class IBleUtils {
public:
    virtual ~IBleUtils() = default;
    [[nodiscard]] virtual std::string CropDeviceNameForAdvertisement(
        const std::string& deviceName) const = 0;
};

class BleUtils final : public IBleUtils {
public:
    static constexpr std::size_t MAX_ADVERTISED_NAME_BYTES = 29;
    // The limit on opening an LE device by id during LE pairing.
    static constexpr std::chrono::seconds PC_BLE_STUCK_TIMEOUT{40};
    static constexpr std::chrono::seconds PC_BLE_DISPOSE_STUCK_TIMEOUT{5};

    // The name cut, whole characters at a time, to what an advertisement carries (29 bytes
    // of UTF-8).
    [[nodiscard]] std::string CropDeviceNameForAdvertisement(
        const std::string& deviceName) const override;
};

// For callers whose names need no shortening.
class BleUtilsDummy final : public IBleUtils {
public:
    [[nodiscard]] std::string CropDeviceNameForAdvertisement(
        const std::string& deviceName) const override {
        return deviceName;
    }
};

}  // namespace Brindlewave::Bluetooth
