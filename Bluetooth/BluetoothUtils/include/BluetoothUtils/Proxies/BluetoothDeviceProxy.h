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

class BluetoothDeviceProxy : public IBluetoothDeviceProxy,
                             public std::enable_shared_from_this<BluetoothDeviceProxy> {
public:
    [[nodiscard]] static std::shared_ptr<BluetoothDeviceProxy> Create(
        std::shared_ptr<BluetoothWrapper::BluetoothDeviceWrapper> device);

    // Null once disposed.
    [[nodiscard]] std::shared_ptr<BluetoothWrapper::BluetoothDeviceWrapper> Device() const {
        return _guarded->Device();
    }

    [[nodiscard]] ChangedEvent& ConnectionStatusChanged() override { return _connectionStatusChanged; }
    [[nodiscard]] ChangedEvent& NameChanged() override { return _nameChanged; }
    [[nodiscard]] ChangedEvent& SdpRecordsChanged() override { return _sdpRecordsChanged; }
    [[nodiscard]] std::string Name() const override;
    [[nodiscard]] std::string DeviceId() const override;
    [[nodiscard]] bool IsPaired() const override;
    [[nodiscard]] std::vector<plat::bluetooth::Bytes> SdpRecords() const override;
    [[nodiscard]] plat::Task<plat::bluetooth::BluetoothConnectionStatus> GetConnectionStatusAsync()
        override;
    [[nodiscard]] plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() override;
    [[nodiscard]] plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesAsync(plat::bluetooth::BluetoothCacheMode cacheMode) override;
    [[nodiscard]] plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesForIdAsync(plat::bluetooth::RfcommServiceId serviceId,
                                plat::bluetooth::BluetoothCacheMode cacheMode) override;

    void Dispose() override;

protected:
    explicit BluetoothDeviceProxy(std::shared_ptr<BluetoothWrapper::BluetoothDeviceWrapper> device);
    // Subscribes to the device's events; called once by whoever made the proxy.
    void Subscribe();
    // The proxy's own disposal: unsubscribes, disposes the device and forgets it.
    void DisposeProxy();

private:
    using Guarded = GuardedDevice<BluetoothWrapper::BluetoothDeviceWrapper>;

    // Re-raises `source` as `target` with this proxy as sender; logs the entry unless
    // `member` is null.
    void Forward(plat::Event<>& source, ChangedEvent BluetoothDeviceProxy::*target,
                 const char* member);

    const std::shared_ptr<Guarded> _guarded;
    ChangedEvent _connectionStatusChanged;
    ChangedEvent _nameChanged;
    ChangedEvent _sdpRecordsChanged;
    EventSubscriptions _subscriptions;
};

}  // namespace Brindlewave::Bluetooth::Proxies
