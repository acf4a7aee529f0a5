#pragma once

// The program's handles on classic and LE devices. A disposed proxy never fails: it answers
// "", false, Disconnected, an empty list, null or Unspecified, and never calls the device.
// Events carry the proxy itself as the sender and are raised on the platform's event thread.

#include <memory>
#include <string>
#include <vector>

#include "BluetoothUtils/Proxies/ResultProxies.h"
#include "plat/Event.h"
#include "plat/Guid.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"
#include "plat/bluetooth/BluetoothTypes.h"
#include "plat/bluetooth/Rfcomm.h"

namespace Brindlewave::Bluetooth::Proxies {

class IBluetoothDeviceProxy : public plat::IDisposable {
public:
    using ChangedEvent = plat::Event<const std::shared_ptr<IBluetoothDeviceProxy>&>;

    [[nodiscard]] virtual ChangedEvent& ConnectionStatusChanged() = 0;
    [[nodiscard]] virtual ChangedEvent& NameChanged() = 0;
    [[nodiscard]] virtual ChangedEvent& SdpRecordsChanged() = 0;
    [[nodiscard]] virtual std::string Name() const = 0;
    [[nodiscard]] virtual std::string DeviceId() const = 0;
    [[nodiscard]] virtual bool IsPaired() const = 0;
    [[nodiscard]] virtual std::vector<plat::bluetooth::Bytes> SdpRecords() const = 0;
    // Read on a thread-pool thread.
    [[nodiscard]] virtual plat::Task<plat::bluetooth::BluetoothConnectionStatus>
    GetConnectionStatusAsync() = 0;
    [[nodiscard]] virtual plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() = 0;
    [[nodiscard]] virtual plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesAsync(plat::bluetooth::BluetoothCacheMode cacheMode) = 0;
    [[nodiscard]] virtual plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesForIdAsync(plat::bluetooth::RfcommServiceId serviceId,
                                plat::bluetooth::BluetoothCacheMode cacheMode) = 0;
};

class IBluetoothLEDeviceProxy : public plat::IDisposable {
public:
    using ChangedEvent = plat::Event<const std::shared_ptr<IBluetoothLEDeviceProxy>&>;

    [[nodiscard]] virtual ChangedEvent& ConnectionStatusChanged() = 0;
    [[nodiscard]] virtual ChangedEvent& GattServicesChanged() = 0;
    [[nodiscard]] virtual std::string Name() const = 0;
    [[nodiscard]] virtual std::string DeviceId() const = 0;
    // Read at once on the calling thread.
    [[nodiscard]] virtual plat::bluetooth::BluetoothConnectionStatus ConnectionStatus() const = 0;
    [[nodiscard]] virtual bool IsPaired() const = 0;
    [[nodiscard]] virtual plat::Task<std::shared_ptr<IGattDeviceServicesResultProxy>>
    GetGattServicesAsync(plat::bluetooth::BluetoothCacheMode cacheMode) = 0;
    [[nodiscard]] virtual plat::Task<std::shared_ptr<IGattDeviceServicesResultProxy>>
    GetGattServicesForUuidAsync(plat::Guid serviceUuid,
                                plat::bluetooth::BluetoothCacheMode cacheMode) = 0;
    [[nodiscard]] virtual plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() = 0;
};

}  // namespace Brindlewave::Bluetooth::Proxies
