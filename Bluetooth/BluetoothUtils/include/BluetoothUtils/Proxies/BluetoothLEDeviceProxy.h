#pragma once

// An LE device behind a proxy; the same contract as BluetoothDeviceProxy, with the GATT
// service queries under the lock and the connection status read at once.

#include <memory>
#include <string>

#include "BluetoothUtils/Proxies/GuardedDevice.h"
#include "BluetoothUtils/Proxies/IBluetoothDeviceProxy.h"
#include "BluetoothUtils/Wrapper/BluetoothDeviceWrapper.h"

namespace Brindlewave::Bluetooth::Proxies {

class BluetoothLEDeviceProxy
    : public DeviceProxyBase<IBluetoothLEDeviceProxy, BluetoothWrapper::BluetoothLEDeviceWrapper> {
public:
    [[nodiscard]] static std::shared_ptr<BluetoothLEDeviceProxy> Create(
        std::shared_ptr<BluetoothWrapper::BluetoothLEDeviceWrapper> device);

    [[nodiscard]] ChangedEvent& ConnectionStatusChanged() override {
        return _connectionStatusChanged;
    }
    [[nodiscard]] ChangedEvent& GattServicesChanged() override { return _gattServicesChanged; }
    [[nodiscard]] plat::bluetooth::BluetoothConnectionStatus ConnectionStatus() const override;
    [[nodiscard]] plat::Task<std::shared_ptr<IGattDeviceServicesResultProxy>> GetGattServicesAsync(
        plat::bluetooth::BluetoothCacheMode cacheMode) override;
    [[nodiscard]] plat::Task<std::shared_ptr<IGattDeviceServicesResultProxy>>
    GetGattServicesForUuidAsync(plat::Guid serviceUuid,
                                plat::bluetooth::BluetoothCacheMode cacheMode) override;
    [[nodiscard]] plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() override;

    // The proxy's own disposal; a derived class that overrides it reaches it qualified.
    void Dispose() override;

protected:
    explicit BluetoothLEDeviceProxy(
        std::shared_ptr<BluetoothWrapper::BluetoothLEDeviceWrapper> device);
    void Subscribe();

private:
    ChangedEvent _connectionStatusChanged;
    ChangedEvent _gattServicesChanged;
};

}  // namespace Brindlewave::Bluetooth::Proxies
