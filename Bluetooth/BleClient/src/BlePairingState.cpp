#include "BleClient/BlePairingState.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"

namespace Brindlewave::Bluetooth::BleClient {

using UiCommon::Logger;

std::shared_ptr<BlePairingState> BlePairingState::Create(plat::ioc::Resolver&) {
    return std::make_shared<BlePairingState>();
}

void BlePairingState::SetIsPcPaired(bool paired) {
    const bool previous = _pcPaired.load();
    Logger::Log(fmt::format("previous paired={}, new paired={}", previous, paired), "IsPcPaired");
    if (previous == paired) {
        return;
    }
    _pcPaired = paired;
    _devicePairingChanged.Raise(paired);
}

void BlePairingState::Reset() {
    Logger::LogFunction("Reset");
    _pcPaired = false;
    _wasPhoneUnpaired = false;
}

}  // namespace Brindlewave::Bluetooth::BleClient
