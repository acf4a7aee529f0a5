#include <utility>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "plat/bluetooth/BluetoothPlatform.h"

namespace Brindlewave::Bluetooth {

std::shared_ptr<GattSessionFactory> GattSessionFactory::Create(plat::ioc::Resolver&) {
    return std::make_shared<GattSessionFactory>();
}

plat::Task<std::shared_ptr<Proxies::IGattSessionProxy>> GattSessionFactory::FromDeviceId(
    std::string id) {
    auto session =
        co_await plat::bluetooth::Platform()->GattSessionFromDeviceIdAsync(std::move(id));
    if (!session) {
        co_return nullptr;
    }
    co_return std::make_shared<Proxies::GattSessionProxy>(std::move(session));
}

}  // namespace Brindlewave::Bluetooth
