#pragma once

// The LE client's link states and its one failure type with its error code. Script sees the
// numbers, so they are fixed.

#include <cstdint>
#include <string>
#include <string_view>

#include "plat/Exception.h"
#include "plat/Task.h"

namespace Brindlewave::Bluetooth::BleClient {

enum class BleConnectionState : std::int32_t {
    // No known peripheral could be opened; a search for a new one starts.
    SEARCHING_DEVICE = 0,
    CONNECTING = 1,
    CONNECTED = 2,
    // An attempt that reached CONNECTING ended, however it ended.
    DISCONNECTED = 3,
    // The connection loop ended; no attempt follows.
    TERMINATED = 4,
};

enum class BleError : std::int32_t {
    InternalError = 1,
    AlreadyConnected = 2,
    SystemRpcHang = 3,
    BleUnpaired = 4,
    FailedToInitCharacteristics = 5,
    PairedBleRequired = 6,
    NotInitialized = 7,
    DataTooLarge = 8,
    ErrorReadingData = 9,
    ErrorWritingData = 10,
    BtOff = 11,
    FailedToInitSession = 12,
    SystemRpcDown = 13,
    FailedToGetDevice = 14,
    RemoteLogicFailure = 15,
};

// The enumerators' names ("CONNECTED", "BtOff"); the number for a value outside them.
[[nodiscard]] std::string ToString(BleConnectionState state);
[[nodiscard]] std::string ToString(BleError error);

// The message is the general failure's default message followed by ", error=" and the
// code's name.
class BleException final : public plat::Exception {
public:
    explicit BleException(BleError error);
    [[nodiscard]] BleError Error() const noexcept { return _error; }
    [[nodiscard]] std::string_view TypeName() const noexcept override;

private:
    BleError _error;
};

// Whether the PC lost its LE pairing with the current peripheral.
class IBlePairingValidator {
public:
    virtual ~IBlePairingValidator() = default;
    [[nodiscard]] virtual plat::Task<bool> WasBleUnpaired() = 0;
};

}  // namespace Brindlewave::Bluetooth::BleClient
