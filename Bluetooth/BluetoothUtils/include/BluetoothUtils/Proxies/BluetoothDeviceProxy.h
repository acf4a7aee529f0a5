#pragma once

// A classic device behind a proxy: queries and access requests run one at a time under the
// proxy's lock, in call order; reads, GetConnectionStatusAsync and the events take no lock.
// The proxy does not switch threads: callers that need the Bluetooth thread post to it.
//
// Made with Create (a null device gives a proxy that is disposed from the start and
// subscribes to nothing). The proxy re-raises the device's events while it lives and
// unsubscribes in Dispose; a second Dispose does nothing. An operation that was queued when
// the proxy was disposed answers the neutral value when its turn comes.

#include <memory>
#include <string>
#include <vector>

#include "BluetoothUtils/Proxies/GuardedDevice.h"
#include "BluetoothUtils/Proxies/IBluetoothDeviceProxy.h"
#include "BluetoothUtils/Wrapper/BluetoothDeviceWrapper.h"

namespace Brindlewave::Bluetooth::Proxies {

class BluetoothDeviceProxy
    : public DeviceProxyBase<IBluetoothDeviceProxy, BluetoothWrapper::BluetoothDeviceWrapper> {
public:
    [[nodiscard]] static std::shared_ptr<BluetoothDeviceProxy> Create(
        std::shared_ptr<BluetoothWrapper::BluetoothDeviceWrapper> device);

    [[nodiscard]] ChangedEvent& ConnectionStatusChanged() override {
        return _connectionStatusChanged;
    }
    [[nodiscard]] ChangedEvent& NameChanged() override { return _nameChanged; }
    [[nodiscard]] ChangedEvent& SdpRecordsChanged() override { return _sdpRecordsChanged; }
    [[nodiscard]] std::vector<plat::bluetooth::Bytes> SdpRecords() const override;
    [[nodiscard]] plat::Task<plat::bluetooth::BluetoothConnectionStatus> GetConnectionStatusAsync()
        override;
    [[nodiscard]] plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() override;
    [[nodiscard]] plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesAsync(plat::bluetooth::BluetoothCacheMode cacheMode) override;
    [[nodiscard]] plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesForIdAsync(plat::bluetooth::RfcommServiceId serviceId,
                                plat::bluetooth::BluetoothCacheMode cacheMode) override;

    // The proxy's own disposal; a derived class that overrides it reaches it qualified.
    void Dispose() override;

protected:
    explicit BluetoothDeviceProxy(std::shared_ptr<BluetoothWrapper::BluetoothDeviceWrapper> device);
    // Subscribes to the device's events; called once by whoever made the proxy.
    void Subscribe();

private:
    ChangedEvent _connectionStatusChanged;
    ChangedEvent _nameChanged;
    ChangedEvent _sdpRecordsChanged;
};

}  // namespace Brindlewave::Bluetooth::Proxies
