#include "BluetoothPairing/PairingDevicePredicateProvider.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "BluetoothPairing/BtPairingUtils.h"
#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Logging/Logger.h"

namespace Brindlewave::Bluetooth::Pairing {

using UiCommon::Logger;

namespace {

[[nodiscard]] std::string ValueText(const plat::devices::PropertyValue& value) {
    return std::visit(
        [](const auto& held) -> std::string {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<Held, std::string>) {
                return held;
            } else if constexpr (std::is_same_v<Held, bool>) {
                return held ? "True" : "False";
            } else if constexpr (std::is_same_v<Held, plat::Guid>) {
                return held.ToString();
            } else {
                return std::to_string(held);
            }
        },
        value);
}

}  // namespace

PairingDevicePredicate PairingDevicePredicateProvider::GetMatchNamePredicate(
    std::string searchName) {
    return [searchName = std::move(searchName)](const PairingDeviceInfo& device) {
        if (device.Name.empty()) {
            return false;
        }
        Logger::LogPrivate("device " + device.Name + ", search name=" + searchName,
                           "GetMatchNamePredicate");
        return device.Name == searchName;
    };
}

PairingDevicePredicate PairingDevicePredicateProvider::GetMatchUuidPredicate(plat::Guid uuid) {
    return [uuid](const PairingDeviceInfo& device) {
        if (device.ServiceUuids.empty()) {
            return false;
        }
        Logger::LogPrivate(
            fmt::format("device uuids={}, search uuid={}",
                        BluetoothUtils::JoinUuids(device.ServiceUuids), uuid.ToString()),
            "GetMatchUuidPredicate");
        return std::find(device.ServiceUuids.begin(), device.ServiceUuids.end(), uuid) !=
               device.ServiceUuids.end();
    };
}

DeviceInformationPredicate PairingDevicePredicateProvider::GetByNamePredicate(std::string name) {
    return [name = std::move(name)](const plat::devices::DeviceInformation& device) {
        if (device.Name().empty() ||
            BluetoothUtils::TrimWhiteSpace(device.Name()) != BluetoothUtils::TrimWhiteSpace(name)) {
            return false;
        }
        Logger::LogPrivate("found " + device.Name() + ", id=" + device.Id(), "GetByNamePredicate");
        for (const auto& [key, value] : device.Properties().Entries()) {
            Logger::LogPrivate(fmt::format("key={}, value={}", key, ValueText(value)),
                               "GetByNamePredicate");
        }
        return true;
    };
}

DeviceInformationPredicate PairingDevicePredicateProvider::GetRawBleByNamePredicate(
    std::string name) {
    return [byName = GetByNamePredicate(std::move(name))](
               const plat::devices::DeviceInformation& device) {
        if (!byName(device)) {
            return false;
        }
        const auto* instanceId =
            device.Properties().FindAs<std::string>(BtPairingUtils::INSTANCE_ID_PROPERTIES_KEY);
        return instanceId != nullptr &&
               instanceId->starts_with(BtPairingUtils::RAW_BLE_INSTANCE_ID_PREFIX);
    };
}

}  // namespace Brindlewave::Bluetooth::Pairing
