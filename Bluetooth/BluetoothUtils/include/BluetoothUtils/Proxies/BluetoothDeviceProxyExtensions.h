#pragma once

// RFCOMM lookups that try the system's cache first: a cached answer with at least one service
// is taken; a null answer, a null list or an empty one leads to exactly one uncached query,
// whose answer is returned as it is (null and empty included). The cached answer's error is
// not consulted. A failing cached query propagates; no uncached one follows.

#include <memory>

#include "BluetoothUtils/Proxies/IBluetoothDeviceProxy.h"

namespace Brindlewave::Bluetooth::Proxies {

class BluetoothDeviceProxyExtensions {
public:
    BluetoothDeviceProxyExtensions() = delete;

    [[nodiscard]] static plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesOpportunisticAsync(std::shared_ptr<IBluetoothDeviceProxy> device);
    [[nodiscard]] static plat::Task<std::shared_ptr<IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesForIdOpportunisticAsync(std::shared_ptr<IBluetoothDeviceProxy> device,
                                             plat::bluetooth::RfcommServiceId serviceId);
};

}  // namespace Brindlewave::Bluetooth::Proxies
