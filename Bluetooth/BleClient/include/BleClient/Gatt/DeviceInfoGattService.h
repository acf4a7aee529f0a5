#pragma once

// Reads the phone's model number from the standard Device Information service. One per
// composition container; it takes part in every UpdateServices, and its model reaches users
// through DeviceModelChanged after each successful initialisation.

#include <memory>
#include <optional>
#include <string>

#include "BleClient/Gatt/GattServiceBase.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::BleClient::Gatt {

class IDeviceInfoGattService : public virtual IGattService {
public:
    [[nodiscard]] virtual plat::Event<const std::string&>& DeviceModelChanged() = 0;
    // The model number, or none when it cannot be read.
    [[nodiscard]] virtual plat::Task<std::optional<std::string>> GetDeviceModel() = 0;
};

class DeviceInfoGattService final : public GattServiceBase, public IDeviceInfoGattService {
public:
    static const plat::Guid DEVICE_INFO_SERVICE_UUID;
    static const plat::Guid MODEL_NUMBER_CHARACTERISTIC_UUID;

    // Use Construct (or Create) so the service is registered.
    explicit DeviceInfoGattService(std::shared_ptr<IGattServiceContainer> serviceContainer);
    [[nodiscard]] static std::shared_ptr<DeviceInfoGattService> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Event<const std::string&>& DeviceModelChanged() override {
        return _deviceModelChanged;
    }
    [[nodiscard]] plat::Task<std::optional<std::string>> GetDeviceModel() override;

protected:
    [[nodiscard]] plat::Task<void> InitCharacteristics(
        const Characteristics& chars, plat::CancellationToken cancellationToken) override;
    void CleanupCharacteristics() override;

private:
    plat::Event<const std::string&> _deviceModelChanged;
    // Set and cleared on the dispatcher.
    std::shared_ptr<plat::bluetooth::IGattCharacteristic> _characModelNumber;
};

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
