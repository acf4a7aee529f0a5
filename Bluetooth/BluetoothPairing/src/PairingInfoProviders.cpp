#include "BluetoothPairing/PairingInfoProviders.h"

#include <utility>

#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/devices/DevicePairing.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::Pairing {

using UiCommon::level_enum;
using UiCommon::Logger;

namespace {
[[nodiscard]] std::shared_ptr<PairingDeviceInfo> BaseInfo(
    const plat::devices::DeviceInformation& deviceInfo, BluetoothType type) {
    auto info = std::make_shared<PairingDeviceInfo>();
    info->Id = deviceInfo.Id();
    info->Name = deviceInfo.Name();
    info->Paired = deviceInfo.Pairing() && deviceInfo.Pairing()->IsPaired();
    info->Type = type;
    return info;
}
}  // namespace

std::string BluetoothPairingInfoProvider::GetDeviceSelector() {
    return plat::bluetooth::Selectors::ClassicFromClassOfDevice(BluetoothUtils::DeviceClass);
}

std::vector<std::string> BluetoothPairingInfoProvider::GetRequiredProperties() {
    return {};
}

std::shared_ptr<PairingDeviceInfo> BluetoothPairingInfoProvider::GetPairingInfo(
    const plat::devices::DeviceInformation& deviceInfo) {
    return BaseInfo(deviceInfo, BluetoothType::CLASSIC);
}

BlePairingInfoProvider::BlePairingInfoProvider(std::shared_ptr<BleAuxiliaryScanner> auxiliaryScanner)
    : _auxiliaryScanner(std::move(auxiliaryScanner)) {}

std::shared_ptr<BlePairingInfoProvider> BlePairingInfoProvider::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<BlePairingInfoProvider>(
        resolver.Component<BleAuxiliaryScanner>("auxiliaryScanner"));
}

std::string BlePairingInfoProvider::GetDeviceSelector() {
    return LE_DEVICE_SELECTOR;
}

std::vector<std::string> BlePairingInfoProvider::GetRequiredProperties() {
    return {BluetoothUtils::AepDeviceAddressProp};
}

std::shared_ptr<PairingDeviceInfo> BlePairingInfoProvider::GetPairingInfo(
    const plat::devices::DeviceInformation& deviceInfo) {
    auto info = BaseInfo(deviceInfo, BluetoothType::LE);
    const auto* address =
        deviceInfo.Properties().FindAs<std::string>(BluetoothUtils::AepDeviceAddressProp);
    if (address == nullptr) {
        return info;
    }
    try {
        info->ServiceUuids =
            _auxiliaryScanner->GetServiceUuids(BluetoothUtils::ConvertHexStringToBtAddress(*address));
    } catch (const plat::Exception&) {
        // A malformed address only costs this candidate its UUIDs, not the whole list.
        Logger::LogPrivate(level_enum::warn, "unreadable address=" + *address, "GetPairingInfo");
    }
    return info;
}

}  // namespace Brindlewave::Bluetooth::Pairing
