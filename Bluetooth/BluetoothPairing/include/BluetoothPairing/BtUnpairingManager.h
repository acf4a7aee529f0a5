#pragma once

// Removes the phone's classic and LE pairings, finding each device by id, by address or by the
// phone's name among the paired devices. Keeps no state between calls; one shared instance.
// A device that is not found counts as AlreadyUnpaired.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "BluetoothPairing/PairingDevicePredicateProvider.h"
#include "plat/Task.h"
#include "plat/devices/DeviceInformation.h"
#include "plat/devices/DevicePairing.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::Pairing {

class BtUnpairingManager {
public:
    using Status = plat::devices::DeviceUnpairingResultStatus;

    explicit BtUnpairingManager(
        std::shared_ptr<IPairingDevicePredicateProvider> pairingDevicePredicateProvider);
    [[nodiscard]] static std::shared_ptr<BtUnpairingManager> Create(plat::ioc::Resolver& resolver);

    // (classic result, LE result); an empty id or name counts as absent, address 0 as none.
    [[nodiscard]] plat::Task<std::pair<Status, Status>> UnpairDevice(std::string btId,
                                                                     std::uint64_t btAddress,
                                                                     std::string name,
                                                                     std::string bleId);
    [[nodiscard]] plat::Task<Status> UnpairBtDevice(std::string btId, std::uint64_t btAddress,
                                                    std::string name);
    [[nodiscard]] plat::Task<Status> UnpairBleDevice(std::string bleId, std::string name);
    [[nodiscard]] plat::Task<Status> UnpairByAddress(std::uint64_t address);
    [[nodiscard]] plat::Task<Status> UnpairById(std::string id);
    // Unpairs every match; the first result other than AlreadyUnpaired, else AlreadyUnpaired.
    [[nodiscard]] plat::Task<Status> UnpairAll(DeviceInformationPredicate predicate,
                                               std::string query);
    [[nodiscard]] plat::Task<Status> Unpair(plat::devices::DeviceInformation deviceInfo);

private:
    const std::shared_ptr<IPairingDevicePredicateProvider> _pairingDevicePredicateProvider;
};

}  // namespace Brindlewave::Bluetooth::Pairing
