#pragma once

// Thin owners of the platform's classic and LE device objects, the form in which the device
// proxies and factories hold devices. Each forwards to its platform object; `Dispose`
// releases that object. Threads: as the platform object's (reads from any thread; events and
// completions on the platform's event context).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/Event.h"
#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/bluetooth/BluetoothDevice.h"

namespace Brindlewave::BluetoothWrapper {

class BluetoothDeviceWrapper {
public:
    explicit BluetoothDeviceWrapper(std::shared_ptr<plat::bluetooth::IBluetoothDevice> device);

    // Through plat::bluetooth::Platform(); null when the platform has no such device.
    [[nodiscard]] static plat::Task<std::shared_ptr<BluetoothDeviceWrapper>> FromIdAsync(
        std::string deviceId);
    [[nodiscard]] static plat::Task<std::shared_ptr<BluetoothDeviceWrapper>>
    FromBluetoothAddressAsync(std::uint64_t address);

    [[nodiscard]] std::string Name() const { return _device->Name(); }
    [[nodiscard]] std::string DeviceId() const { return _device->DeviceId(); }
    [[nodiscard]] bool IsPaired() const { return _device->IsPaired(); }
    [[nodiscard]] plat::bluetooth::BluetoothConnectionStatus ConnectionStatus() const {
        return _device->ConnectionStatus();
    }
    [[nodiscard]] std::vector<plat::bluetooth::Bytes> SdpRecords() const {
        return _device->SdpRecords();
    }

    [[nodiscard]] plat::Event<>& ConnectionStatusChanged() {
        return _device->ConnectionStatusChanged();
    }
    [[nodiscard]] plat::Event<>& NameChanged() { return _device->NameChanged(); }
    [[nodiscard]] plat::Event<>& SdpRecordsChanged() { return _device->SdpRecordsChanged(); }

    [[nodiscard]] plat::Task<std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult>>
    GetRfcommServicesAsync(plat::bluetooth::BluetoothCacheMode cacheMode) {
        return _device->GetRfcommServicesAsync(cacheMode);
    }
    [[nodiscard]] plat::Task<std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult>>
    GetRfcommServicesForIdAsync(plat::bluetooth::RfcommServiceId serviceId,
                                plat::bluetooth::BluetoothCacheMode cacheMode) {
        return _device->GetRfcommServicesForIdAsync(std::move(serviceId), cacheMode);
    }
    [[nodiscard]] plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() {
        return _device->RequestAccessAsync();
    }
    void Dispose() { _device->Dispose(); }

private:
    const std::shared_ptr<plat::bluetooth::IBluetoothDevice> _device;
};

class BluetoothLEDeviceWrapper {
public:
    explicit BluetoothLEDeviceWrapper(std::shared_ptr<plat::bluetooth::IBluetoothLEDevice> device);

    [[nodiscard]] static plat::Task<std::shared_ptr<BluetoothLEDeviceWrapper>> FromIdAsync(
        std::string deviceId);
    [[nodiscard]] static plat::Task<std::shared_ptr<BluetoothLEDeviceWrapper>>
    FromBluetoothAddressAsync(std::uint64_t address);

    [[nodiscard]] std::string Name() const { return _device->Name(); }
    [[nodiscard]] std::string DeviceId() const { return _device->DeviceId(); }
    [[nodiscard]] bool IsPaired() const { return _device->IsPaired(); }
    [[nodiscard]] plat::bluetooth::BluetoothConnectionStatus ConnectionStatus() const {
        return _device->ConnectionStatus();
    }

    [[nodiscard]] plat::Event<>& ConnectionStatusChanged() {
        return _device->ConnectionStatusChanged();
    }
    [[nodiscard]] plat::Event<>& GattServicesChanged() { return _device->GattServicesChanged(); }

    [[nodiscard]] plat::Task<std::shared_ptr<plat::bluetooth::GattDeviceServicesResult>>
    GetGattServicesAsync(plat::bluetooth::BluetoothCacheMode cacheMode) {
        return _device->GetGattServicesAsync(cacheMode);
    }
    [[nodiscard]] plat::Task<std::shared_ptr<plat::bluetooth::GattDeviceServicesResult>>
    GetGattServicesForUuidAsync(plat::Guid serviceUuid,
                                plat::bluetooth::BluetoothCacheMode cacheMode) {
        return _device->GetGattServicesForUuidAsync(serviceUuid, cacheMode);
    }
    [[nodiscard]] plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() {
        return _device->RequestAccessAsync();
    }
    void Dispose() { _device->Dispose(); }

private:
    const std::shared_ptr<plat::bluetooth::IBluetoothLEDevice> _device;
};

}  // namespace Brindlewave::BluetoothWrapper
