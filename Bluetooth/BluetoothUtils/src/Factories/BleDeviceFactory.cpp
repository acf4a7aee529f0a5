#include <source_location>
#include <utility>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"

namespace Brindlewave::Bluetooth {

BleDeviceFactory::BleDeviceFactory()
    : _cache(std::make_shared<RefCountableDeviceWrapper::Cache>(std::source_location::current())) {}

std::shared_ptr<BleDeviceFactory> BleDeviceFactory::Create(plat::ioc::Resolver&) {
    return std::make_shared<BleDeviceFactory>();
}

plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>> BleDeviceFactory::FromIdAsync(
    std::string id) {
    return _cache->FromIdAsync(std::move(id));
}

plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>>
BleDeviceFactory::FromBluetoothAddressAsync(std::uint64_t address) {
    return detail::OpenByAddress<Proxies::BluetoothLEDeviceProxy,
                                 BluetoothWrapper::BluetoothLEDeviceWrapper,
                                 Proxies::IBluetoothLEDeviceProxy>(address,
                                                                   std::source_location::current());
}

}  // namespace Brindlewave::Bluetooth
