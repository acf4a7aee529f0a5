#include "BluetoothPairing/AuxiliaryScanners.h"

#include <utility>

#include "Common/Logging/Logger.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::Pairing {

using UiCommon::Logger;

BleAuxiliaryScanner::BleAuxiliaryScanner(std::shared_ptr<IBleScanner> bleScanner)
    : _bleScanner(std::move(bleScanner)) {}

BleAuxiliaryScanner::~BleAuxiliaryScanner() {
    Detach();
}

std::shared_ptr<BleAuxiliaryScanner> BleAuxiliaryScanner::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<BleAuxiliaryScanner>(resolver.Component<IBleScanner>("bleScanner"));
}

void BleAuxiliaryScanner::Start() {
    Logger::LogFunction("Start");
    Detach();
    const std::weak_ptr<BleAuxiliaryScanner> weak = weak_from_this();
    auto handler = [weak](std::uint64_t address,
                          const plat::bluetooth::BluetoothLEAdvertisement& advertisement) {
        if (const auto self = weak.lock()) {
            self->OnDeviceFound(address, advertisement);
        }
    };
    {
        std::lock_guard lock(_mutex);
        _advertisements.clear();
        _deviceFoundToken = _bleScanner->DeviceFound().Add(std::move(handler));
    }
    _bleScanner->SearchDevice(std::nullopt);
}

void BleAuxiliaryScanner::Stop() {
    Logger::LogFunction("Stop");
    Detach();
    _bleScanner->StopSearch();
}

std::vector<plat::Guid> BleAuxiliaryScanner::GetServiceUuids(std::uint64_t deviceAddress) const {
    std::lock_guard lock(_mutex);
    const auto found = _advertisements.find(deviceAddress);
    return found != _advertisements.end() ? found->second.ServiceUuids : std::vector<plat::Guid>{};
}

void BleAuxiliaryScanner::OnDeviceFound(
    std::uint64_t address, const plat::bluetooth::BluetoothLEAdvertisement& advertisement) {
    if (advertisement.ServiceUuids.empty()) {
        return;
    }
    std::lock_guard lock(_mutex);
    _advertisements[address] = advertisement;
}

void BleAuxiliaryScanner::Detach() {
    plat::EventToken token;
    {
        std::lock_guard lock(_mutex);
        token = std::exchange(_deviceFoundToken, plat::EventToken{});
    }
    if (token) {
        _bleScanner->DeviceFound().Remove(token);
    }
}

}  // namespace Brindlewave::Bluetooth::Pairing
