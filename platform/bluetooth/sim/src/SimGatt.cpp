#include "SimObjects.h"

namespace plat::bluetooth::sim::detail {

std::shared_ptr<GattDeviceServicesResult> DiscoverGattServices(
    const std::shared_ptr<SimCore>& core, const std::shared_ptr<PhoneState>& phone,
    std::optional<Guid> /*only*/, BluetoothCacheMode cacheMode) {
    auto result = std::make_shared<GattDeviceServicesResult>();
    std::lock_guard lock(core->Mutex);
    if (cacheMode == BluetoothCacheMode::Uncached &&
        (!core->ReachableLocked(*phone, BluetoothTransport::LowEnergy) || !phone->Le.LinkUp)) {
        result->Status = GattCommunicationStatus::Unreachable;
    }
    return result;
}

}  // namespace plat::bluetooth::sim::detail
