#pragma once

// Classic and LE device objects as the platform hands them out. Each lookup gives a new
// object; `Dispose` releases it. Completions and events come from the platform's event
// context.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/Event.h"
#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/bluetooth/BluetoothTypes.h"
#include "plat/bluetooth/Gatt.h"
#include "plat/bluetooth/Rfcomm.h"
#include "plat/devices/DeviceInformation.h"

namespace plat::bluetooth {

struct RfcommDeviceServicesResult {
    BluetoothError Error = BluetoothError::Success;
    std::vector<std::shared_ptr<IRfcommDeviceService>> Services;
};

struct GattDeviceServicesResult {
    GattCommunicationStatus Status = GattCommunicationStatus::Success;
    std::optional<std::uint8_t> ProtocolError;
    std::vector<std::shared_ptr<IGattDeviceService>> Services;
};

class IBluetoothDevice {
public:
    virtual ~IBluetoothDevice() = default;
    [[nodiscard]] virtual std::string DeviceId() const = 0;
    [[nodiscard]] virtual std::string Name() const = 0;
    [[nodiscard]] virtual std::uint64_t BluetoothAddress() const = 0;
    [[nodiscard]] virtual BluetoothClassOfDevice ClassOfDevice() const = 0;
    [[nodiscard]] virtual bool IsPaired() const = 0;
    [[nodiscard]] virtual BluetoothConnectionStatus ConnectionStatus() const = 0;
    // One raw SDP record per service, as the cache holds them.
    [[nodiscard]] virtual std::vector<Bytes> SdpRecords() const = 0;
    [[nodiscard]] virtual devices::DeviceInformation DeviceInformation() const = 0;

    [[nodiscard]] virtual Event<>& ConnectionStatusChanged() = 0;
    [[nodiscard]] virtual Event<>& NameChanged() = 0;
    [[nodiscard]] virtual Event<>& SdpRecordsChanged() = 0;

    // Null results are possible (the platform answers none).
    [[nodiscard]] virtual Task<std::shared_ptr<RfcommDeviceServicesResult>> GetRfcommServicesAsync(
        BluetoothCacheMode cacheMode) = 0;
    [[nodiscard]] virtual Task<std::shared_ptr<RfcommDeviceServicesResult>>
    GetRfcommServicesForIdAsync(RfcommServiceId serviceId, BluetoothCacheMode cacheMode) = 0;
    [[nodiscard]] virtual Task<DeviceAccessStatus> RequestAccessAsync() = 0;
    virtual void Dispose() = 0;
};

class IBluetoothLEDevice {
public:
    virtual ~IBluetoothLEDevice() = default;
    [[nodiscard]] virtual std::string DeviceId() const = 0;
    [[nodiscard]] virtual std::string Name() const = 0;
    [[nodiscard]] virtual std::uint64_t BluetoothAddress() const = 0;
    [[nodiscard]] virtual bool IsPaired() const = 0;
    [[nodiscard]] virtual BluetoothConnectionStatus ConnectionStatus() const = 0;
    [[nodiscard]] virtual devices::DeviceInformation DeviceInformation() const = 0;

    [[nodiscard]] virtual Event<>& ConnectionStatusChanged() = 0;
    [[nodiscard]] virtual Event<>& NameChanged() = 0;
    [[nodiscard]] virtual Event<>& GattServicesChanged() = 0;

    [[nodiscard]] virtual Task<std::shared_ptr<GattDeviceServicesResult>> GetGattServicesAsync(
        BluetoothCacheMode cacheMode) = 0;
    [[nodiscard]] virtual Task<std::shared_ptr<GattDeviceServicesResult>>
    GetGattServicesForUuidAsync(Guid serviceUuid, BluetoothCacheMode cacheMode) = 0;
    [[nodiscard]] virtual Task<DeviceAccessStatus> RequestAccessAsync() = 0;
    virtual void Dispose() = 0;
};

}  // namespace plat::bluetooth
