#include "BleClient/BleTypes.h"

#include <array>

#include "BluetoothUtils/BtErrorMessage.h"

namespace Brindlewave::Bluetooth::BleClient {

namespace {

constexpr std::string_view kBleExceptionType = "Brindlewave.Bluetooth.BleClient.BleException";

template <std::size_t N>
std::string NameOf(const std::array<std::string_view, N>& names, std::int32_t value,
                   std::int32_t first) {
    if (value >= first && value < first + static_cast<std::int32_t>(N)) {
        return std::string(names[static_cast<std::size_t>(value - first)]);
    }
    return std::to_string(value);
}

}  // namespace

std::string ToString(BleConnectionState state) {
    static constexpr std::array<std::string_view, 5> kNames{
        "SEARCHING_DEVICE", "CONNECTING", "CONNECTED", "DISCONNECTED", "TERMINATED"};
    return NameOf(kNames, static_cast<std::int32_t>(state), 0);
}

std::string ToString(BleError error) {
    static constexpr std::array<std::string_view, 15> kNames{
        "InternalError",
        "AlreadyConnected",
        "SystemRpcHang",
        "BleUnpaired",
        "FailedToInitCharacteristics",
        "PairedBleRequired",
        "NotInitialized",
        "DataTooLarge",
        "ErrorReadingData",
        "ErrorWritingData",
        "BtOff",
        "FailedToInitSession",
        "SystemRpcDown",
        "FailedToGetDevice",
        "RemoteLogicFailure",
    };
    return NameOf(kNames, static_cast<std::int32_t>(error), 1);
}

BleException::BleException(BleError error)
    : plat::Exception(BtErrorMessage(kBleExceptionType, ToString(error))), _error(error) {}

std::string_view BleException::TypeName() const noexcept {
    return kBleExceptionType;
}

}  // namespace Brindlewave::Bluetooth::BleClient
