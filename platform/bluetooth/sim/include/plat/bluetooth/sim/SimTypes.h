#pragma once

// Values the simulated phone and its platform share: the phone's identity, the pairing
// set-up of one transport, the calls the fault controls act on and the journal entries.

#include <cstdint>
#include <optional>
#include <string>

#include "plat/Clock.h"
#include "plat/Guid.h"
#include "plat/bluetooth/BluetoothTypes.h"
#include "plat/devices/DevicePairing.h"

namespace plat::bluetooth::sim {

struct SimPhoneConfig {
    std::uint64_t ClassicAddress = 0;
    std::uint64_t LeAddress = 0;
    std::string ClassicName = "Phone";
    std::string LeName = "Phone";
    BluetoothClassOfDevice ClassOfDevice = BluetoothClassOfDevice::FromParts(
        BluetoothClassOfDevice::kMajorPhone, BluetoothClassOfDevice::kMinorPhoneSmartPhone);
    // One container for both transports, as the PC groups a phone's endpoints.
    Guid ContainerId = Guid::NewGuid();
    bool InRange = true;
    bool Connectable = true;
    std::int16_t ClassicSignal = -60;
    std::int16_t LeSignal = -60;
    // How long the PC's SDP exchange takes after pairing before the cached list fills.
    Duration SdpDelay = std::chrono::seconds(2);
};

// How the phone takes part in a pairing ceremony on one transport.
enum class PhoneAnswer {
    // The phone confirms on its own once the PC side has answered.
    Automatic,
    // The phone waits for `ConfirmOnPhone` or `DenyOnPhone`.
    WaitForUser,
};

// What the PC's own dialog does with a prompt during a plain (system) ceremony.
enum class SystemDialogPolicy { Accept, Dismiss };

struct PairingSetup {
    // None: the ceremony needs no prompt.
    devices::DevicePairingKinds Prompt = devices::DevicePairingKinds::None;
    // The PIN the phone shows or expects.
    std::string Pin = "123456";
    PhoneAnswer Answer = PhoneAnswer::Automatic;
    // Time the phone takes before it answers.
    Duration Delay = Duration::zero();
    // Pairing one transport pairs the other too.
    bool CrossTransport = true;
    // Ends every ceremony with this status.
    std::optional<devices::DevicePairingResultStatus> ForcedStatus;
    SystemDialogPolicy Dialog = SystemDialogPolicy::Accept;
    // The PIN the PC's dialog types for a ProvidePin prompt.
    std::string DialogPin = "123456";
};

// The calls the fault controls act on.
enum class SimOperation {
    BluetoothDeviceFromId,
    BluetoothDeviceFromAddress,
    LeDeviceFromId,
    LeDeviceFromAddress,
    GetRfcommServices,
    GetGattServices,
    GetCharacteristics,
    GattSessionFromId,
    ReadValue,
    WriteValue,
    WriteCccd,
    Pair,
    Unpair,
    GetRadios,
    GetDefaultAdapter,
    SetRadioState,
};

[[nodiscard]] const char* ToString(SimOperation operation) noexcept;

// One call the platform received.
struct SimCall {
    SimOperation Operation;
    std::string Target;
    std::optional<BluetoothCacheMode> CacheMode;
};

// Objects handed out and not yet disposed.
struct SimOpenCounts {
    std::size_t Devices = 0;
    std::size_t Sessions = 0;
    std::size_t Services = 0;
    friend bool operator==(const SimOpenCounts&, const SimOpenCounts&) = default;
};

}  // namespace plat::bluetooth::sim
