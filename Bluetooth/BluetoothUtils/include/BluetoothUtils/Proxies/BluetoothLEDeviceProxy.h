#pragma once

// An LE device behind a proxy; the same contract as BluetoothDeviceProxy, with the GATT
// service queries under the lock and the connection status read at once.

#include <memory>
#include <string>

#include "BluetoothUtils/Proxies/GuardedDevice.h"
#include "BluetoothUtils/Proxies/IBluetoothDeviceProxy.h"
#include "BluetoothUtils/Wrapper/BluetoothDeviceWrapper.h"

namespace Brindlewave::Bluetooth::Proxies {

class BluetoothLEDeviceProxy : public IBluetoothLEDeviceProxy,
                               public std::enable_shared_from_this<BluetoothLEDeviceProxy> {
public:
    [[nodiscard]] static std::shared_ptr<BluetoothLEDeviceProxy> Create(
        std::shared_ptr<BluetoothWrapper::BluetoothLEDeviceWrapper> device);

    [[nodiscard]] std::shared_ptr<BluetoothWrapper::BluetoothLEDeviceWrapper> Device() const {
        return _guarded->Device();
    }

    [[nodiscard]] ChangedEvent& ConnectionStatusChanged() override { return _connectionStatusChanged; }
    [[nodiscard]] ChangedEvent& GattServicesChanged() override { return _gattServicesChanged; }
    [[nodiscard]] std::string Name() const override;
    [[nodiscard]] std::string DeviceId() const override;
    [[nodiscard]] plat::bluetooth::BluetoothConnectionStatus ConnectionStatus() const override;
    [[nodiscard]] bool IsPaired() const override;
    [[nodiscard]] plat::Task<std::shared_ptr<IGattDeviceServicesResultProxy>> GetGattServicesAsync(
        plat::bluetooth::BluetoothCacheMode cacheMode) override;
    [[nodiscard]] plat::Task<std::shared_ptr<IGattDeviceServicesResultProxy>>
    GetGattServicesForUuidAsync(plat::Guid serviceUuid,
                                plat::bluetooth::BluetoothCacheMode cacheMode) override;
    [[nodiscard]] plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() override;

    void Dispose() override;

protected:
    explicit BluetoothLEDeviceProxy(
        std::shared_ptr<BluetoothWrapper::BluetoothLEDeviceWrapper> device);
    void Subscribe();
    void DisposeProxy();

private:
    using Guarded = GuardedDevice<BluetoothWrapper::BluetoothLEDeviceWrapper>;

    void Forward(plat::Event<>& source, ChangedEvent BluetoothLEDeviceProxy::*target,
                 const char* member);

    const std::shared_ptr<Guarded> _guarded;
    ChangedEvent _connectionStatusChanged;
    ChangedEvent _gattServicesChanged;
    EventSubscriptions _subscriptions;
};

}  // namespace Brindlewave::Bluetooth::Proxies
