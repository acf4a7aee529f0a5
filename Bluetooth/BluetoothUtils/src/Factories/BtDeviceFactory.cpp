#include <source_location>
#include <utility>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"

namespace Brindlewave::Bluetooth {

BtDeviceFactory::BtDeviceFactory()
    : _cache(std::make_shared<RefCountableDeviceWrapper::Cache>(std::source_location::current())) {}

std::shared_ptr<BtDeviceFactory> BtDeviceFactory::Create(plat::ioc::Resolver&) {
    return std::make_shared<BtDeviceFactory>();
}

plat::Task<std::shared_ptr<Proxies::IBluetoothDeviceProxy>> BtDeviceFactory::FromIdAsync(
    std::string id) {
    return _cache->FromIdAsync(std::move(id));
}

plat::Task<std::shared_ptr<Proxies::IBluetoothDeviceProxy>>
BtDeviceFactory::FromBluetoothAddressAsync(std::uint64_t address) {
    return detail::OpenByAddress<Proxies::BluetoothDeviceProxy,
                                 BluetoothWrapper::BluetoothDeviceWrapper,
                                 Proxies::IBluetoothDeviceProxy>(address,
                                                                 std::source_location::current());
}

}  // namespace Brindlewave::Bluetooth
