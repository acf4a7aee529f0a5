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
    : _guarded(std::make_shared<Guarded>(std::move(device),
                                         std::source_location::current().file_name())) {}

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
    Forward(device->ConnectionStatusChanged(), &BluetoothLEDeviceProxy::_connectionStatusChanged,
            "Device_ConnectionStatusChanged");
    Forward(device->GattServicesChanged(), &BluetoothLEDeviceProxy::_gattServicesChanged,
            "Device_GattServicesChanged");
}

void BluetoothLEDeviceProxy::Forward(plat::Event<>& source,
                                     ChangedEvent BluetoothLEDeviceProxy::*target,
                                     const char* member) {
    _subscriptions.Add(source, [weak = weak_from_this(), target, member] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        Logger::LogFunction(member);
        ((*self).*target).Raise(self);
    });
}

std::string BluetoothLEDeviceProxy::Name() const {
    const auto device = Device();
    return device ? device->Name() : std::string();
}

std::string BluetoothLEDeviceProxy::DeviceId() const {
    const auto device = Device();
    return device ? device->DeviceId() : std::string();
}

BluetoothConnectionStatus BluetoothLEDeviceProxy::ConnectionStatus() const {
    const auto device = Device();
    return device ? device->ConnectionStatus() : BluetoothConnectionStatus::Disconnected;
}

bool BluetoothLEDeviceProxy::IsPaired() const {
    const auto device = Device();
    return device && device->IsPaired();
}

plat::Task<ResultProxy> BluetoothLEDeviceProxy::GetGattServicesAsync(BluetoothCacheMode cacheMode) {
    Logger::LogFunction();
    auto call = [cacheMode](const std::shared_ptr<Wrapper>& device) {
        return ToProxy(device->GetGattServicesAsync(cacheMode));
    };
    return Guarded::Run<ResultProxy>(_guarded, nullptr, std::move(call), "GetGattServicesAsync",
                                     std::source_location::current());
}

plat::Task<ResultProxy> BluetoothLEDeviceProxy::GetGattServicesForUuidAsync(
    plat::Guid serviceUuid, BluetoothCacheMode cacheMode) {
    Logger::LogFunction();
    auto call = [serviceUuid, cacheMode](const std::shared_ptr<Wrapper>& device) {
        return ToProxy(device->GetGattServicesForUuidAsync(serviceUuid, cacheMode));
    };
    return Guarded::Run<ResultProxy>(_guarded, nullptr, std::move(call),
                                     "GetGattServicesForUuidAsync",
                                     std::source_location::current());
}

plat::Task<DeviceAccessStatus> BluetoothLEDeviceProxy::RequestAccessAsync() {
    Logger::LogFunction();
    auto call = [](const std::shared_ptr<Wrapper>& device) { return device->RequestAccessAsync(); };
    return Guarded::Run<DeviceAccessStatus>(_guarded, DeviceAccessStatus::Unspecified,
                                            std::move(call), "RequestAccessAsync",
                                            std::source_location::current());
}

void BluetoothLEDeviceProxy::Dispose() {
    DisposeProxy();
}

void BluetoothLEDeviceProxy::DisposeProxy() {
    Logger::LogFunction("Dispose");
    const auto device = _guarded->Take();
    if (!device) {
        return;
    }
    _subscriptions.RemoveAll();
    device->Dispose();
}

}  // namespace Brindlewave::Bluetooth::Proxies
