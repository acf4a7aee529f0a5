#pragma once

// Pairing a device: the plain ceremony the system runs with its own dialog, and the custom one
// whose prompts the application answers. The enumerations carry the platform's numeric values,
// since script and stored state see them as numbers.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "plat/Cancellation.h"
#include "plat/Event.h"
#include "plat/Task.h"

namespace plat::devices {

// A set of prompt kinds; a prompt itself has exactly one.
enum class DevicePairingKinds : std::uint32_t {
    None = 0,
    ConfirmOnly = 1,
    DisplayPin = 2,
    ProvidePin = 4,
    ConfirmPinMatch = 8,
    ProvidePasswordCredential = 16,
    ProvideAddress = 32,
};

[[nodiscard]] constexpr DevicePairingKinds operator|(DevicePairingKinds a, DevicePairingKinds b) {
    return static_cast<DevicePairingKinds>(static_cast<std::uint32_t>(a) |
                                           static_cast<std::uint32_t>(b));
}
[[nodiscard]] constexpr DevicePairingKinds operator&(DevicePairingKinds a, DevicePairingKinds b) {
    return static_cast<DevicePairingKinds>(static_cast<std::uint32_t>(a) &
                                           static_cast<std::uint32_t>(b));
}
// True when `set` holds `kind`.
[[nodiscard]] constexpr bool Contains(DevicePairingKinds set, DevicePairingKinds kind) {
    return kind != DevicePairingKinds::None && (set & kind) == kind;
}

enum class DevicePairingProtectionLevel : std::int32_t {
    Default = 0,
    None = 1,
    Encryption = 2,
    EncryptionAndAuthentication = 3,
};

enum class DevicePairingResultStatus : std::int32_t {
    Paired = 0,
    NotReadyToPair = 1,
    NotPaired = 2,
    AlreadyPaired = 3,
    ConnectionRejected = 4,
    TooManyConnections = 5,
    HardwareFailure = 6,
    AuthenticationTimeout = 7,
    AuthenticationNotAllowed = 8,
    AuthenticationFailure = 9,
    NoSupportedProfiles = 10,
    ProtectionLevelCouldNotBeMet = 11,
    AccessDenied = 12,
    InvalidCeremonyData = 13,
    PairingCanceled = 14,
    OperationAlreadyInProgress = 15,
    RequiredHandlerNotRegistered = 16,
    RejectedByHandler = 17,
    RemoteDeviceHasAssociation = 18,
    Failed = 19,
};

enum class DeviceUnpairingResultStatus : std::int32_t {
    Unpaired = 0,
    AlreadyUnpaired = 1,
    OperationAlreadyInProgress = 2,
    AccessDenied = 3,
    Failed = 4,
};

struct DevicePairingResult {
    DevicePairingResultStatus Status = DevicePairingResultStatus::Failed;
    DevicePairingProtectionLevel ProtectionLevelUsed = DevicePairingProtectionLevel::None;
    friend bool operator==(const DevicePairingResult&, const DevicePairingResult&) = default;
};

struct DeviceUnpairingResult {
    DeviceUnpairingResultStatus Status = DeviceUnpairingResultStatus::Failed;
    friend bool operator==(const DeviceUnpairingResult&, const DeviceUnpairingResult&) = default;
};

namespace detail {
class PairingRequestState;
}

// Keeps a prompt open after its handler returned. Copies share one hold: `Complete` (from any
// copy, any thread, any number of times) releases it, and so does the last copy going, so a
// forgotten deferral never leaves the ceremony waiting for ever.
class Deferral {
public:
    Deferral() = default;
    void Complete();

private:
    friend class DevicePairingRequestedEventArgs;
    class Hold;
    explicit Deferral(std::shared_ptr<Hold> hold) : hold_(std::move(hold)) {}
    std::shared_ptr<Hold> hold_;
};

// What the application answered to a prompt.
struct PairingRequestAnswer {
    bool Accepted = false;
    // The PIN given with the acceptance, if any.
    std::optional<std::string> Pin;
    friend bool operator==(const PairingRequestAnswer&, const PairingRequestAnswer&) = default;
};

// One prompt of a custom ceremony. The ceremony's source creates it, raises it, then awaits
// `AnswerAsync`: the answer stands once the raise is over and every deferral taken from the
// prompt is complete. A prompt nobody accepted by then is rejected.
class DevicePairingRequestedEventArgs {
public:
    [[nodiscard]] static std::shared_ptr<DevicePairingRequestedEventArgs> Create(
        DevicePairingKinds kind, std::string pin = {});

    DevicePairingRequestedEventArgs(const DevicePairingRequestedEventArgs&) = delete;
    DevicePairingRequestedEventArgs& operator=(const DevicePairingRequestedEventArgs&) = delete;

    [[nodiscard]] DevicePairingKinds PairingKind() const noexcept { return kind_; }
    // The PIN to show or to compare; empty for prompts without one.
    [[nodiscard]] const std::string& Pin() const noexcept { return pin_; }

    // Accepting after the answer stood changes nothing.
    void Accept();
    void Accept(std::string pin);
    [[nodiscard]] Deferral GetDeferral();

    // For the ceremony's source, once the raise returned: ends the raise's own hold. The task
    // completes once the last hold is released, its continuations never inside that release.
    [[nodiscard]] Task<PairingRequestAnswer> AnswerAsync();

private:
    DevicePairingRequestedEventArgs(DevicePairingKinds kind, std::string pin);

    DevicePairingKinds kind_;
    std::string pin_;
    std::shared_ptr<detail::PairingRequestState> state_;
    std::atomic<bool> raise_released_{false};
};

using PairingRequestedHandlerArgs = const std::shared_ptr<DevicePairingRequestedEventArgs>&;

// The ceremony whose prompts the application answers through `PairingRequested`.
class ICustomPairing {
public:
    ICustomPairing() = default;
    ICustomPairing(const ICustomPairing&) = delete;
    ICustomPairing& operator=(const ICustomPairing&) = delete;
    virtual ~ICustomPairing() = default;

    // Raised on the pairing layer's own context, never inside the caller's `PairAsync`.
    [[nodiscard]] virtual Event<PairingRequestedHandlerArgs>& PairingRequested() = 0;
    // Offers the prompt kinds the caller can answer. Cancelling `token` ends the task canceled
    // and the ceremony with it.
    [[nodiscard]] virtual Task<DevicePairingResult> PairAsync(DevicePairingKinds kinds,
                                                             DevicePairingProtectionLevel level,
                                                             CancellationToken token) = 0;
};

// A device's pairing state and ceremonies. Every report of one device shares one object.
class IDeviceInformationPairing {
public:
    IDeviceInformationPairing() = default;
    IDeviceInformationPairing(const IDeviceInformationPairing&) = delete;
    IDeviceInformationPairing& operator=(const IDeviceInformationPairing&) = delete;
    virtual ~IDeviceInformationPairing() = default;

    [[nodiscard]] virtual bool IsPaired() const = 0;
    [[nodiscard]] virtual bool CanPair() const = 0;
    [[nodiscard]] virtual DevicePairingProtectionLevel ProtectionLevel() const = 0;
    // The plain ceremony: the system answers its own prompts.
    [[nodiscard]] virtual Task<DevicePairingResult> PairAsync(
        DevicePairingProtectionLevel level) = 0;
    [[nodiscard]] virtual Task<DeviceUnpairingResult> UnpairAsync() = 0;
    // Never null.
    [[nodiscard]] virtual std::shared_ptr<ICustomPairing> Custom() = 0;
};

}  // namespace plat::devices
