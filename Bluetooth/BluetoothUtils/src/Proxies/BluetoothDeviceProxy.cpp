#include "BluetoothUtils/Proxies/BluetoothDeviceProxy.h"

#include <source_location>
#include <utility>

#include "Common/Logging/Logger.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ThreadPool.h"

namespace Brindlewave::Bluetooth::Proxies {

namespace {

using plat::bluetooth::BluetoothCacheMode;
using plat::bluetooth::BluetoothConnectionStatus;
using plat::bluetooth::DeviceAccessStatus;
using UiCommon::Logger;
using Wrapper = BluetoothWrapper::BluetoothDeviceWrapper;
using ResultProxy = std::shared_ptr<IRfcommDeviceServicesResultProxy>;

plat::Task<ResultProxy> ToProxy(
    plat::Task<std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult>> query) {
    co_return RfcommDeviceServicesResultProxy::FromResult(co_await query);
}

}  // namespace

BluetoothDeviceProxy::BluetoothDeviceProxy(std::shared_ptr<Wrapper> device)
    : DeviceProxyBase(std::move(device), std::source_location::current().file_name()) {}

std::shared_ptr<BluetoothDeviceProxy> BluetoothDeviceProxy::Create(
    std::shared_ptr<Wrapper> device) {
    std::shared_ptr<BluetoothDeviceProxy> proxy(new BluetoothDeviceProxy(std::move(device)));
    proxy->Subscribe();
    return proxy;
}

void BluetoothDeviceProxy::Subscribe() {
    const auto device = Device();
    if (!device) {
        return;
    }
    Forward(device->ConnectionStatusChanged(), _connectionStatusChanged,
            "Device_ConnectionStatusChanged", std::source_location::current());
    Forward(device->NameChanged(), _nameChanged, "Device_NameChanged",
            std::source_location::current());
    Forward(device->SdpRecordsChanged(), _sdpRecordsChanged, nullptr,
            std::source_location::current());
}

std::vector<plat::bluetooth::Bytes> BluetoothDeviceProxy::SdpRecords() const {
    const auto device = Device();
    return device ? device->SdpRecords() : std::vector<plat::bluetooth::Bytes>{};
}

plat::Task<BluetoothConnectionStatus> BluetoothDeviceProxy::GetConnectionStatusAsync() {
    Logger::LogFunction();
    if (!Device()) {
        return plat::FromResult(BluetoothConnectionStatus::Disconnected);
    }
    plat::TaskCompletionSource<BluetoothConnectionStatus> completion;
    plat::ThreadPool::Default()->Post([completion, guarded = _guarded] {
        Logger::Log("Getting connection status", "GetConnectionStatusAsync");
        try {
            const auto device = guarded->Device();
            completion.SetResult(device ? device->ConnectionStatus()
                                        : BluetoothConnectionStatus::Disconnected);
        } catch (...) {
            // A dispose that raced the read makes the failure the disposal's, not the caller's.
            if (!guarded->Device()) {
                (void)completion.TrySetResult(BluetoothConnectionStatus::Disconnected);
            } else {
                (void)completion.TrySetException(std::current_exception());
            }
        }
    });
    return completion.GetTask();
}

plat::Task<DeviceAccessStatus> BluetoothDeviceProxy::RequestAccessAsync() {
    Logger::LogFunction();
    auto call = [](const std::shared_ptr<Wrapper>& device) {
        return device->RequestAccessAsync();
    };
    return Guard<DeviceAccessStatus>(DeviceAccessStatus::Unspecified, std::move(call),
                                     "RequestAccessAsync", std::source_location::current());
}

plat::Task<ResultProxy> BluetoothDeviceProxy::GetRfcommServicesAsync(BluetoothCacheMode cacheMode) {
    Logger::LogFunction();
    auto call = [cacheMode](const std::shared_ptr<Wrapper>& device) {
        return ToProxy(device->GetRfcommServicesAsync(cacheMode));
    };
    return Guard<ResultProxy>(nullptr, std::move(call), "GetRfcommServicesAsync",
                              std::source_location::current());
}

plat::Task<ResultProxy> BluetoothDeviceProxy::GetRfcommServicesForIdAsync(
    plat::bluetooth::RfcommServiceId serviceId, BluetoothCacheMode cacheMode) {
    Logger::LogFunction();
    auto call = [serviceId, cacheMode](const std::shared_ptr<Wrapper>& device) {
        return ToProxy(device->GetRfcommServicesForIdAsync(serviceId, cacheMode));
    };
    return Guard<ResultProxy>(nullptr, std::move(call), "GetRfcommServicesForIdAsync",
                              std::source_location::current());
}

void BluetoothDeviceProxy::Dispose() {
    DisposeProxy(std::source_location::current());
}

}  // namespace Brindlewave::Bluetooth::Proxies
