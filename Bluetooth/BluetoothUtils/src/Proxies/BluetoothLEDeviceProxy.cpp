#include "BluetoothUtils/Proxies/BluetoothLEDeviceProxy.h"

#include <source_location>
#include <utility>

#include "Common/Logging/Logger.h"

namespace Brindlewave::Bluetooth::Proxies {

namespace {

using plat::bluetooth::BluetoothCacheMode;
using plat::bluetooth::BluetoothConnectionStatus;
using plat::bluetooth::DeviceAccessStatus;
using UiCommon::Logger;
using Wrapper = BluetoothWrapper::BluetoothLEDeviceWrapper;
using ResultProxy = std::shared_ptr<IGattDeviceServicesResultProxy>;

plat::Task<ResultProxy> ToProxy(
    plat::Task<std::shared_ptr<plat::bluetooth::GattDeviceServicesResult>> query) {
    co_return GattDeviceServicesResultProxy::FromResult(co_await query);
}

}  // namespace

BluetoothLEDeviceProxy::BluetoothLEDeviceProxy(std::shared_ptr<Wrapper> device)
    : DeviceProxyBase(std::move(device), std::source_location::current().file_name()) {}

std::shared_ptr<BluetoothLEDeviceProxy> BluetoothLEDeviceProxy::Create(
    std::shared_ptr<Wrapper> device) {
    std::shared_ptr<BluetoothLEDeviceProxy> proxy(new BluetoothLEDeviceProxy(std::move(device)));
    proxy->Subscribe();
    return proxy;
}

void BluetoothLEDeviceProxy::Subscribe() {
    const auto device = Device();
    if (!device) {
        return;
    }
    Forward(device->ConnectionStatusChanged(), _connectionStatusChanged,
            "Device_ConnectionStatusChanged", std::source_location::current());
    Forward(device->GattServicesChanged(), _gattServicesChanged, "Device_GattServicesChanged",
            std::source_location::current());
}

BluetoothConnectionStatus BluetoothLEDeviceProxy::ConnectionStatus() const {
    const auto device = Device();
    return device ? device->ConnectionStatus() : BluetoothConnectionStatus::Disconnected;
}

plat::Task<ResultProxy> BluetoothLEDeviceProxy::GetGattServicesAsync(BluetoothCacheMode cacheMode) {
    Logger::LogFunction();
    auto call = [cacheMode](const std::shared_ptr<Wrapper>& device) {
        return ToProxy(device->GetGattServicesAsync(cacheMode));
    };
    return Guard<ResultProxy>(nullptr, std::move(call), "GetGattServicesAsync",
                              std::source_location::current());
}

plat::Task<ResultProxy> BluetoothLEDeviceProxy::GetGattServicesForUuidAsync(
    plat::Guid serviceUuid, BluetoothCacheMode cacheMode) {
    Logger::LogFunction();
    auto call = [serviceUuid, cacheMode](const std::shared_ptr<Wrapper>& device) {
        return ToProxy(device->GetGattServicesForUuidAsync(serviceUuid, cacheMode));
    };
    return Guard<ResultProxy>(nullptr, std::move(call), "GetGattServicesForUuidAsync",
                              std::source_location::current());
}

plat::Task<DeviceAccessStatus> BluetoothLEDeviceProxy::RequestAccessAsync() {
    Logger::LogFunction();
    auto call = [](const std::shared_ptr<Wrapper>& device) {
        return device->RequestAccessAsync();
    };
    return Guard<DeviceAccessStatus>(DeviceAccessStatus::Unspecified, std::move(call),
                                     "RequestAccessAsync", std::source_location::current());
}

void BluetoothLEDeviceProxy::Dispose() {
    DisposeProxy(std::source_location::current());
}

}  // namespace Brindlewave::Bluetooth::Proxies
