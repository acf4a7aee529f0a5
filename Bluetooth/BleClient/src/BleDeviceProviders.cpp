/*
 * Looks up Bluetooth devices through the system's enumeration and opens the one that matches a
 * wanted description. BleDeviceInfoProvider turns query results into BleDeviceInfo values and
 * answers pairing questions by id. BleDeviceProvider walks those values, compares each with the
 * wanted device and asks the factory to open the first match.
 */
#include "BleClient/BleDeviceProviders.h"

#include <fmt/format.h>

#include <exception>

#include "BleClient/BleTypes.h"
#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/devices/DeviceEnumeration.h"
#include "plat/devices/DevicePairing.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::BleClient {

using Errors::ExceptionUtils;
using UiCommon::level_enum;
using UiCommon::Logger;

std::shared_ptr<BleDeviceInfoProvider> BleDeviceInfoProvider::Create(plat::ioc::Resolver&) {
    return std::make_shared<BleDeviceInfoProvider>();
}

// An empty optional means the enumeration gave no list at all, while an empty vector means it ran
// and found nothing. GetDeviceWithQuery logs an error only for the former.
plat::Task<std::optional<std::vector<BleDeviceInfo>>>
BleDeviceInfoProvider::GetDeviceInfosWithQuery(std::string query) {
    Logger::LogPrivate("query=" + query, "GetDeviceInfosWithQuery");
    const auto devices = co_await plat::devices::Enumeration()->FindAllAsync(
        query, BluetoothUtils::AdditionalProperties());
    if (!devices) {
        co_return std::nullopt;
    }
    std::vector<BleDeviceInfo> infos;
    infos.reserve(devices->size());
    for (const auto& device : *devices) {
        infos.emplace_back(device.Name(), device.Id());
    }
    co_return infos;
}

// An id without device information, or information without pairing data, counts as not paired. The
// connection manager's pairing check therefore reads those cases as a lost pairing.
plat::Task<bool> BleDeviceInfoProvider::IsPaired(std::string deviceId) {
    const auto info = co_await BluetoothUtils::GetInfoFromId(std::move(deviceId));
    co_return info && info->Pairing() && info->Pairing()->IsPaired();
}

BleDeviceProvider::BleDeviceProvider(std::shared_ptr<IBleDeviceFactory> bleDeviceFactory,
                                     std::shared_ptr<IBleDeviceInfoProvider> bleDeviceInfoProvider)
    : _bleDeviceInfoProvider(std::move(bleDeviceInfoProvider)),
      _bleDeviceFactory(std::move(bleDeviceFactory)) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<BleDeviceProvider> BleDeviceProvider::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<BleDeviceProvider>(
        resolver.Component<IBleDeviceFactory>("bleDeviceFactory"),
        resolver.Component<IBleDeviceInfoProvider>("bleDeviceInfoProvider"));
}

// Returns null when there is no list, no match, or no match whose id could be opened. The
// parameters are taken by value so that they outlive the awaits.
plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>> BleDeviceProvider::GetDeviceWithQuery(
    std::string query, BleDeviceInfo deviceInfo) {
    const auto candidates =
        co_await _bleDeviceInfoProvider->GetDeviceInfosWithQuery(std::move(query));
    if (!candidates) {
        Logger::Log(level_enum::err, "deviceInfos are null", "GetDeviceWithQuery");
        co_return nullptr;
    }
    Logger::Log(fmt::format("Iterating over {} devices", candidates->size()), "GetDeviceWithQuery");
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device;
    for (const auto& candidate : *candidates) {
        Logger::LogPrivate(fmt::format("found potential device, {}, checking if it's our device",
                                       candidate.ToString()),
                           "GetDeviceWithQuery");
        // Equality accepts the same name or the same id, so the order of the list decides between
        // several matches.
        if (!(candidate == deviceInfo)) {
            continue;
        }
        const auto id = candidate.DeviceId().value_or("");
        std::exception_ptr invalid;
        try {
            device = co_await _bleDeviceFactory->FromIdAsync(id);
        } catch (const plat::ArgumentException&) {
            invalid = std::current_exception();
        }
        // A rejected id costs only this candidate. With two matches where the first id is refused,
        // the second is still tried.
        if (invalid) {
            Logger::LogPrivate(level_enum::err,
                               "Unable to obtain device from ID: " + id +
                                   ". exception=" + ExceptionUtils::ToStringNoStack(invalid),
                               "GetDeviceWithQuery");
            continue;
        }
        // Here a null device for a listed match is taken as Bluetooth being off. The exception
        // ends the search at once, and BtOff is among the errors the connection loop does not
        // retry.
        if (!device) {
            throw BleException(BleError::BtOff);
        }
        Logger::LogPrivate("Found our device in query list " + id, "GetDeviceWithQuery");
        break;
    }
    if (!device) {
        Logger::Log(level_enum::warn, "device is null", "GetDeviceWithQuery");
    }
    co_return device;
}

}  // namespace Brindlewave::Bluetooth::BleClient
