#include "BluetoothPairing/BtPairingUtils.h"

#include <fmt/format.h>

#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace Brindlewave::Bluetooth::Pairing {

using UiCommon::level_enum;
using UiCommon::Logger;

plat::Task<std::vector<plat::devices::DeviceInformation>> BtPairingUtils::FindDevicesByQuery(
    DeviceInformationPredicate predicate, std::string query,
    std::optional<plat::devices::PropertyNames> additionalProperties) {
    Logger::LogPrivate("query=" + query, "FindDevicesByQuery");
    std::vector<plat::devices::DeviceInformation> matching;
    try {
        if (!predicate) {
            throw plat::ArgumentException("Value cannot be null.", "predicate", nullptr);
        }
        const auto found = co_await plat::devices::Enumeration()->FindAllAsync(
            std::move(query), additionalProperties.value_or(plat::devices::PropertyNames{}));
        Logger::Log(
            fmt::format("device count={}", found ? std::to_string(found->size()) : std::string()),
            "FindDevicesByQuery");
        if (found) {
            for (const auto& device : *found) {
                if (predicate(device)) {
                    matching.push_back(device);
                }
            }
        }
    } catch (const plat::ArgumentException&) {
        Logger::Log(level_enum::err,
                    Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "FindDevicesByQuery");
        matching.clear();
    }
    co_return matching;
}

std::shared_ptr<PairingDeviceInfo> BtPairingUtils::CreateMatchingBtDeviceInfo(
    const PairingDeviceInfo& originalDeviceInfo, const plat::devices::DeviceInformation& info) {
    auto matching = std::make_shared<PairingDeviceInfo>();
    matching->Id = info.Id();
    matching->Name = originalDeviceInfo.Name;
    matching->Paired = originalDeviceInfo.Paired;
    matching->Type =
        originalDeviceInfo.Type == BluetoothType::LE ? BluetoothType::CLASSIC : BluetoothType::LE;
    return matching;
}

}  // namespace Brindlewave::Bluetooth::Pairing
