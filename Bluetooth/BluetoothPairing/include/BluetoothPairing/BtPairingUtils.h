#pragma once

// The device query that unpairing and dual pairing share, and the record of the other half
// of a dual pairing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BluetoothPairing/PairingDevicePredicateProvider.h"
#include "BluetoothPairing/PairingTypes.h"
#include "plat/Task.h"
#include "plat/devices/DeviceEnumeration.h"

namespace Brindlewave::Bluetooth::Pairing {

class BtPairingUtils {
public:
    // An LE device name too generic to unpair by.
    static constexpr const char* GENERIC_IPHONE_NAME = "iPhone";
    static constexpr const char* INSTANCE_ID_PROPERTIES_KEY = "System.Devices.DeviceInstanceId";
    // The instance-id prefix of raw LE devices.
    static constexpr const char* RAW_BLE_INSTANCE_ID_PREFIX = "BTHLE";

    // The devices of `query` that pass `predicate`, in the collection's order. A query or
    // predicate the platform refuses as an argument gives none (logged); other failures
    // propagate.
    [[nodiscard]] static plat::Task<std::vector<plat::devices::DeviceInformation>>
    FindDevicesByQuery(
        DeviceInformationPredicate predicate, std::string query,
        std::optional<plat::devices::PropertyNames> additionalProperties = std::nullopt);

    // The counterpart on the other transport: the found device's id, the original's name and
    // pairing flag, no service UUIDs.
    [[nodiscard]] static std::shared_ptr<PairingDeviceInfo> CreateMatchingBtDeviceInfo(
        const PairingDeviceInfo& originalDeviceInfo, const plat::devices::DeviceInformation& info);
};

}  // namespace Brindlewave::Bluetooth::Pairing
