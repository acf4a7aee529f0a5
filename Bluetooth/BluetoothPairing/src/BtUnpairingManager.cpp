#include "BluetoothPairing/BtUnpairingManager.h"

#include <fmt/format.h>

#include <utility>

#include "BluetoothPairing/BtPairingUtils.h"
#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/bluetooth/BluetoothDevice.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::Pairing {

using UiCommon::level_enum;
using UiCommon::Logger;

BtUnpairingManager::BtUnpairingManager(
    std::shared_ptr<IPairingDevicePredicateProvider> pairingDevicePredicateProvider)
    : _pairingDevicePredicateProvider(std::move(pairingDevicePredicateProvider)) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<BtUnpairingManager> BtUnpairingManager::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<BtUnpairingManager>(
        resolver.Component<IPairingDevicePredicateProvider>("pairingDevicePredicateProvider"));
}

plat::Task<std::pair<BtUnpairingManager::Status, BtUnpairingManager::Status>>
BtUnpairingManager::UnpairDevice(std::string btId, std::uint64_t btAddress, std::string name,
                                 std::string bleId) {
    const auto classic = co_await UnpairBtDevice(std::move(btId), btAddress, name);
    const auto le = co_await UnpairBleDevice(std::move(bleId), std::move(name));
    co_return std::pair{classic, le};
}

plat::Task<BtUnpairingManager::Status> BtUnpairingManager::UnpairBtDevice(std::string btId,
                                                                          std::uint64_t btAddress,
                                                                          std::string name) {
    Logger::LogPrivate(fmt::format("btId={}, address={}, name={}", btId, btAddress, name),
                       "UnpairBtDevice");
    if (!btId.empty()) {
        co_return co_await UnpairById(std::move(btId));
    }
    if (btAddress != 0) {
        co_return co_await UnpairByAddress(btAddress);
    }
    if (!name.empty()) {
        auto predicate = _pairingDevicePredicateProvider->GetByNamePredicate(std::move(name));
        co_return co_await UnpairAll(std::move(predicate),
                                     plat::bluetooth::Selectors::ClassicFromPairingState(true));
    }
    co_return Status::AlreadyUnpaired;
}

plat::Task<BtUnpairingManager::Status> BtUnpairingManager::UnpairBleDevice(std::string bleId,
                                                                           std::string name) {
    Logger::LogPrivate("bleId=" + bleId + ", name=" + name, "UnpairBleDevice");
    if (!bleId.empty()) {
        co_return co_await UnpairById(std::move(bleId));
    }
    if (name.empty() || name == BtPairingUtils::GENERIC_IPHONE_NAME) {
        Logger::Log(level_enum::err, "Cannot unpair device with invalid name", "UnpairBleDevice");
        co_return Status::Failed;
    }
    auto paired = _pairingDevicePredicateProvider->GetByNamePredicate(name);
    const auto result = co_await UnpairAll(
        std::move(paired), plat::bluetooth::Selectors::LowEnergyFromPairingState(true));
    if (result != Status::AlreadyUnpaired) {
        co_return result;
    }
    auto rawLe = _pairingDevicePredicateProvider->GetRawBleByNamePredicate(std::move(name));
    co_return co_await UnpairAll(std::move(rawLe), std::string());
}

plat::Task<BtUnpairingManager::Status> BtUnpairingManager::UnpairAll(
    DeviceInformationPredicate predicate, std::string query) {
    Logger::LogPrivate("looking for other devices with query=" + query, "UnpairAll");
    auto result = Status::AlreadyUnpaired;
    const auto devices =
        co_await BtPairingUtils::FindDevicesByQuery(std::move(predicate), std::move(query));
    for (const auto& device : devices) {
        Logger::LogPrivate(
            fmt::format("Kind={}, Id={}", static_cast<int>(device.Kind()), device.Id()),
            "UnpairAll");
        const auto status = co_await Unpair(device);
        if (result == Status::AlreadyUnpaired) {
            result = status;
        }
    }
    co_return result;
}

plat::Task<BtUnpairingManager::Status> BtUnpairingManager::Unpair(
    plat::devices::DeviceInformation deviceInfo) {
    const auto pairing = deviceInfo.Pairing();
    if (!pairing) {
        Logger::LogPrivate("Not a pairable device id=" + deviceInfo.Id(), "Unpair");
        co_return Status::AlreadyUnpaired;
    }
    Logger::LogPrivate("unpairing id=" + deviceInfo.Id(), "Unpair");
    const auto result = co_await pairing->UnpairAsync();
    Logger::Log(fmt::format("res={}", static_cast<int>(result.Status)), "Unpair");
    co_return result.Status;
}

plat::Task<BtUnpairingManager::Status> BtUnpairingManager::UnpairById(std::string id) {
    Logger::LogPrivate("id=" + id, "UnpairById");
    auto found = co_await BluetoothUtils::GetInfoFromId(id);
    if (!found) {
        Logger::LogPrivate(level_enum::err, id + " not found", "UnpairById");
        co_return Status::AlreadyUnpaired;
    }
    co_return co_await Unpair(std::move(*found));
}

plat::Task<BtUnpairingManager::Status> BtUnpairingManager::UnpairByAddress(std::uint64_t address) {
    Logger::LogPrivate(fmt::format("address={}", address), "UnpairByAddress");
    const auto device =
        co_await plat::bluetooth::Platform()->BluetoothDeviceFromBluetoothAddressAsync(address);
    std::optional<plat::devices::DeviceInformation> info;
    if (device) {
        info = device->DeviceInformation();
        // What the device was opened for is copied out; the device itself is not kept.
        device->Dispose();
    }
    if (!info || info->Id().empty()) {
        Logger::Log(level_enum::err, "Device not found", "UnpairByAddress");
        co_return Status::AlreadyUnpaired;
    }
    co_return co_await Unpair(std::move(*info));
}

}  // namespace Brindlewave::Bluetooth::Pairing
