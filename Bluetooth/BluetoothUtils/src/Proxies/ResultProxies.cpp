#include "BluetoothUtils/Proxies/ResultProxies.h"

namespace Brindlewave::Bluetooth::Proxies {

std::shared_ptr<RfcommDeviceServicesResultProxy> RfcommDeviceServicesResultProxy::FromResult(
    std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult> result) {
    if (!result) {
        return nullptr;
    }
    return std::shared_ptr<RfcommDeviceServicesResultProxy>(
        new RfcommDeviceServicesResultProxy(std::move(result)));
}

std::shared_ptr<GattDeviceServicesResultProxy> GattDeviceServicesResultProxy::FromResult(
    std::shared_ptr<plat::bluetooth::GattDeviceServicesResult> result) {
    if (!result) {
        return nullptr;
    }
    return std::shared_ptr<GattDeviceServicesResultProxy>(
        new GattDeviceServicesResultProxy(std::move(result)));
}

}  // namespace Brindlewave::Bluetooth::Proxies
