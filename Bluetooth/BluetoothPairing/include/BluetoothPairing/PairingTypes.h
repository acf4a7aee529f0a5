#pragma once

// The records, settings, error codes and narrow interfaces that the pairing components share.
// The numeric values reach script, so they are fixed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plat/Exception.h"
#include "plat/Guid.h"
#include "plat/devices/DeviceInformation.h"
#include "plat/devices/DevicePairing.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::Pairing {

enum class BluetoothType : std::int32_t { CLASSIC = 0, LE = 1 };

// One candidate device as a watcher reports it. Records are shared (std::shared_ptr) and
// changed in place by their holders; two records are the same only when they are the same
// object, so the type can be neither copied nor compared.
class PairingDeviceInfo {
public:
    PairingDeviceInfo() = default;
    PairingDeviceInfo(const PairingDeviceInfo&) = delete;
    PairingDeviceInfo& operator=(const PairingDeviceInfo&) = delete;

    // "PairingDeviceInfo(<Id>)".
    [[nodiscard]] std::string ToString() const;

    // The platform's id of the association endpoint.
    std::string Id;
    std::string Name;
    bool Paired = false;
    BluetoothType Type = BluetoothType::CLASSIC;
    std::vector<plat::Guid> ServiceUuids;
};

// Switches of the pairing road, all on after construction. Read and written from any thread.
class BtPairingConfig {
public:
    BtPairingConfig() = default;
    [[nodiscard]] static std::shared_ptr<BtPairingConfig> Create(plat::ioc::Resolver& resolver);

    // Restart the device watcher after each completed enumeration.
    [[nodiscard]] bool WatcherAutoContinue() const noexcept { return _watcherAutoContinue; }
    void SetWatcherAutoContinue(bool value) noexcept { _watcherAutoContinue = value; }
    // Keep a GATT session connected while an LE device pairs.
    [[nodiscard]] bool ConnectBeforePairing() const noexcept { return _connectBeforePairing; }
    void SetConnectBeforePairing(bool value) noexcept { _connectBeforePairing = value; }
    // Wait for the service records after a classic device paired.
    [[nodiscard]] bool WaitForSdpPostPairing() const noexcept { return _waitForSdpPostPairing; }
    void SetWaitForSdpPostPairing(bool value) noexcept { _waitForSdpPostPairing = value; }

    // ConfirmOnly | DisplayPin | ProvidePin | ConfirmPinMatch (15).
    [[nodiscard]] static plat::devices::DevicePairingKinds GetSupportedPairingKinds() noexcept;

private:
    std::atomic<bool> _watcherAutoContinue{true};
    std::atomic<bool> _connectBeforePairing{true};
    std::atomic<bool> _waitForSdpPostPairing{true};
};

enum class BtPairingError : std::int32_t {
    PairingFailed = 1,
    PairingSessionNotStarted = 2,
    PairingDeviceNotFound = 3,
    PairingConnectDeviceTimeout = 4,
    DualPairingNotFound = 5,
    UnpairingFailed = 6,
    UnpairingDeviceNoFound = 7,
    FailedWaitingForSdp = 8,
};

// The enumerator's name ("PairingFailed"); the number for a value outside the enumeration.
[[nodiscard]] std::string ToString(BtPairingError error);

// A failure of the pairing road with its code. The message is the general failure's default
// message followed by ", error=" and the code's name.
class BtPairingException : public plat::Exception {
public:
    explicit BtPairingException(BtPairingError error);
    [[nodiscard]] BtPairingError Error() const noexcept { return _error; }
    [[nodiscard]] std::string_view TypeName() const noexcept override;

protected:
    BtPairingException(BtPairingError error, std::string_view typeName);

private:
    BtPairingError _error;
};

// The platform refused to pair: Error() is PairingFailed, Status() the platform's answer.
class BtPairingFailedException final : public BtPairingException {
public:
    explicit BtPairingFailedException(plat::devices::DevicePairingResultStatus status);
    [[nodiscard]] plat::devices::DevicePairingResultStatus Status() const noexcept {
        return _status;
    }
    [[nodiscard]] std::string_view TypeName() const noexcept override;

private:
    plat::devices::DevicePairingResultStatus _status;
};

// Turns a device of an enumeration into a pairing record.
class IPairingInfoProvider {
public:
    virtual ~IPairingInfoProvider() = default;
    [[nodiscard]] virtual std::string GetDeviceSelector() = 0;
    [[nodiscard]] virtual std::vector<std::string> GetRequiredProperties() = 0;
    [[nodiscard]] virtual std::shared_ptr<PairingDeviceInfo> GetPairingInfo(
        const plat::devices::DeviceInformation& deviceInfo) = 0;
};

// A scan that runs beside a pairing session.
class IAuxiliaryScanner {
public:
    virtual ~IAuxiliaryScanner() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

}  // namespace Brindlewave::Bluetooth::Pairing
