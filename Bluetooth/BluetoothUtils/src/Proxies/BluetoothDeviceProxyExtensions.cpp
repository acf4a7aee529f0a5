#include "BluetoothUtils/Proxies/BluetoothDeviceProxyExtensions.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "Common/Logging/Logger.h"

namespace Brindlewave::Bluetooth::Proxies {

namespace {

using plat::bluetooth::BluetoothCacheMode;
using plat::bluetooth::RfcommServiceId;
using ResultProxy = std::shared_ptr<IRfcommDeviceServicesResultProxy>;

bool HasServices(const ResultProxy& result) {
    if (!result) {
        return false;
    }
    const auto services = result->Services();
    return services && !services->empty();
}

plat::Task<ResultProxy> Query(const std::shared_ptr<IBluetoothDeviceProxy>& device,
                              const std::optional<RfcommServiceId>& serviceId,
                              BluetoothCacheMode cacheMode) {
    return serviceId ? device->GetRfcommServicesForIdAsync(*serviceId, cacheMode)
                     : device->GetRfcommServicesAsync(cacheMode);
}

plat::Task<ResultProxy> Opportunistic(std::shared_ptr<IBluetoothDeviceProxy> device,
                                      std::optional<RfcommServiceId> serviceId) {
    auto cached = co_await Query(device, serviceId, BluetoothCacheMode::Cached);
    if (HasServices(cached)) {
        co_return cached;
    }
    if (serviceId) {
        UiCommon::Logger::Log(
            fmt::format(
                "didn't manage to get service: {0} in cached mode, attempting uncached mode",
                serviceId->Uuid().ToString()),
            "GetRfcommServicesForIdOpportunisticAsync");
    } else {
        UiCommon::Logger::Log(
            "didn't manage to get services in cached mode, attempting uncached mode",
            "GetRfcommServicesOpportunisticAsync");
    }
    co_return co_await Query(device, serviceId, BluetoothCacheMode::Uncached);
}

}  // namespace

plat::Task<ResultProxy> BluetoothDeviceProxyExtensions::GetRfcommServicesOpportunisticAsync(
    std::shared_ptr<IBluetoothDeviceProxy> device) {
    return Opportunistic(std::move(device), std::nullopt);
}

plat::Task<ResultProxy> BluetoothDeviceProxyExtensions::GetRfcommServicesForIdOpportunisticAsync(
    std::shared_ptr<IBluetoothDeviceProxy> device, RfcommServiceId serviceId) {
    return Opportunistic(std::move(device), std::move(serviceId));
}

}  // namespace Brindlewave::Bluetooth::Proxies
