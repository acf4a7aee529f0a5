#include "BluetoothPairing/PairingTypes.h"

#include <array>

#include "BluetoothUtils/BtErrorMessage.h"

namespace Brindlewave::Bluetooth::Pairing {

namespace {
constexpr std::string_view kPairingExceptionType =
    "Brindlewave.Bluetooth.Pairing.BtPairingException";
constexpr std::string_view kPairingFailedExceptionType =
    "Brindlewave.Bluetooth.Pairing.BtPairingFailedException";
}  // namespace

std::string PairingDeviceInfo::ToString() const {
    return "PairingDeviceInfo(" + Id + ")";
}

std::shared_ptr<BtPairingConfig> BtPairingConfig::Create(plat::ioc::Resolver&) {
    return std::make_shared<BtPairingConfig>();
}

plat::devices::DevicePairingKinds BtPairingConfig::GetSupportedPairingKinds() noexcept {
    using plat::devices::DevicePairingKinds;
    return DevicePairingKinds::ConfirmOnly | DevicePairingKinds::DisplayPin |
           DevicePairingKinds::ProvidePin | DevicePairingKinds::ConfirmPinMatch;
}

std::string ToString(BtPairingError error) {
    static constexpr std::array<std::string_view, 8> kNames{
        "PairingFailed",          "PairingSessionNotStarted",
        "PairingDeviceNotFound",  "PairingConnectDeviceTimeout",
        "DualPairingNotFound",    "UnpairingFailed",
        "UnpairingDeviceNoFound", "FailedWaitingForSdp",
    };
    const auto value = static_cast<std::int32_t>(error);
    if (value >= 1 && value <= static_cast<std::int32_t>(kNames.size())) {
        return std::string(kNames[static_cast<std::size_t>(value - 1)]);
    }
    return std::to_string(value);
}

BtPairingException::BtPairingException(BtPairingError error)
    : BtPairingException(error, kPairingExceptionType) {}

BtPairingException::BtPairingException(BtPairingError error, std::string_view typeName)
    : plat::Exception(BtErrorMessage(typeName, ToString(error))), _error(error) {}

std::string_view BtPairingException::TypeName() const noexcept {
    return kPairingExceptionType;
}

BtPairingFailedException::BtPairingFailedException(plat::devices::DevicePairingResultStatus status)
    : BtPairingException(BtPairingError::PairingFailed, kPairingFailedExceptionType),
      _status(status) {}

std::string_view BtPairingFailedException::TypeName() const noexcept {
    return kPairingFailedExceptionType;
}

}  // namespace Brindlewave::Bluetooth::Pairing
