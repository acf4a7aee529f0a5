#pragma once

// The phone line of a paired phone: its transport device, its lines and its calls, in the
// shape the hands-free component calls them. Every event comes from the layer's own context,
// one at a time and never inside the call or control that caused it; every operation
// completes there as well. Failures are plat::PlatformException with the platform's HRESULT.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/Event.h"
#include "plat/Guid.h"
#include "plat/Task.h"
#include "plat/bluetooth/BluetoothTypes.h"
#include "plat/phoneline/PhoneLineTypes.h"

namespace plat::phoneline {

// What the phone knows of a call.
struct PhoneCallInfo {
    PhoneCallDirection CallDirection = PhoneCallDirection::Unknown;
    std::string DisplayName;
    bool IsHoldSupported = false;
    std::string PhoneNumber;
    std::chrono::system_clock::time_point StartTime;
    Guid LineId;
};

class IPhoneCall {
public:
    IPhoneCall() = default;
    IPhoneCall(const IPhoneCall&) = delete;
    IPhoneCall& operator=(const IPhoneCall&) = delete;
    virtual ~IPhoneCall() = default;

    [[nodiscard]] virtual std::string CallId() const = 0;
    [[nodiscard]] virtual PhoneCallStatus Status() const = 0;
    [[nodiscard]] virtual PhoneCallAudioDevice AudioDevice() const = 0;
    [[nodiscard]] virtual bool IsMuted() const = 0;

    // Each raised with the call as its sender.
    [[nodiscard]] virtual Event<const std::shared_ptr<IPhoneCall>&>& StatusChanged() = 0;
    [[nodiscard]] virtual Event<const std::shared_ptr<IPhoneCall>&>& AudioDeviceChanged() = 0;
    [[nodiscard]] virtual Event<const std::shared_ptr<IPhoneCall>&>& IsMutedChanged() = 0;

    [[nodiscard]] virtual Task<PhoneCallInfo> GetPhoneCallInfoAsync() = 0;
    // A status the operation does not apply to answers InvalidCallState and changes nothing.
    [[nodiscard]] virtual Task<PhoneCallOperationStatus> AcceptIncomingAsync() = 0;
    [[nodiscard]] virtual Task<PhoneCallOperationStatus> EndAsync() = 0;
    [[nodiscard]] virtual Task<PhoneCallOperationStatus> HoldAsync() = 0;
    [[nodiscard]] virtual Task<PhoneCallOperationStatus> ResumeFromHoldAsync() = 0;
    [[nodiscard]] virtual Task<PhoneCallOperationStatus> MuteAsync() = 0;
    [[nodiscard]] virtual Task<PhoneCallOperationStatus> UnmuteAsync() = 0;
    [[nodiscard]] virtual Task<PhoneCallOperationStatus> ChangeAudioDeviceAsync(
        PhoneCallAudioDevice device) = 0;
    [[nodiscard]] virtual Task<PhoneCallOperationStatus> SendDtmfKeyAsync(DtmfKey key) = 0;
};

struct PhoneLineDialResult {
    PhoneCallOperationStatus DialCallStatus = PhoneCallOperationStatus::OtherFailure;
    std::shared_ptr<IPhoneCall> DialedCall;
};

struct PhoneCallsResult {
    PhoneLineOperationStatus OperationStatus = PhoneLineOperationStatus::OtherFailure;
    std::vector<std::shared_ptr<IPhoneCall>> AllActivePhoneCalls;
};

class IPhoneLine {
public:
    IPhoneLine() = default;
    IPhoneLine(const IPhoneLine&) = delete;
    IPhoneLine& operator=(const IPhoneLine&) = delete;
    virtual ~IPhoneLine() = default;

    [[nodiscard]] virtual Guid Id() const = 0;
    [[nodiscard]] virtual PhoneLineTransport Transport() const = 0;
    [[nodiscard]] virtual std::string TransportDeviceId() const = 0;
    [[nodiscard]] virtual Event<>& LineChanged() = 0;

    virtual void EnableTextReply(bool enable) = 0;
    // Places a call; the call shows up through the call events.
    virtual void Dial(const std::string& number, const std::string& displayName) = 0;
    [[nodiscard]] virtual Task<PhoneLineDialResult> DialWithResultAsync(
        const std::string& number, const std::string& displayName) = 0;
    // The live calls of the line, oldest first.
    [[nodiscard]] virtual Task<PhoneCallsResult> GetAllActivePhoneCallsAsync() = 0;
};

class IPhoneLineTransportDevice {
public:
    IPhoneLineTransportDevice() = default;
    IPhoneLineTransportDevice(const IPhoneLineTransportDevice&) = delete;
    IPhoneLineTransportDevice& operator=(const IPhoneLineTransportDevice&) = delete;
    virtual ~IPhoneLineTransportDevice() = default;

    [[nodiscard]] virtual std::string DeviceId() const = 0;
    [[nodiscard]] virtual Task<bluetooth::DeviceAccessStatus> RequestAccessAsync() = 0;
    virtual void RegisterApp() = 0;
    virtual void UnregisterApp() = 0;
    [[nodiscard]] virtual bool IsRegistered() const = 0;
};

// Reports the lines of the phone-line store: every present line as LineAdded, then
// EnumerationCompleted, then changes, until Stop (Stopped follows, never inside Stop).
class IPhoneLineWatcher {
public:
    IPhoneLineWatcher() = default;
    IPhoneLineWatcher(const IPhoneLineWatcher&) = delete;
    IPhoneLineWatcher& operator=(const IPhoneLineWatcher&) = delete;
    virtual ~IPhoneLineWatcher() = default;

    [[nodiscard]] virtual PhoneLineWatcherStatus Status() const = 0;
    // Only from Created or Stopped; otherwise plat::InvalidOperationException.
    virtual void Start() = 0;
    // From Started or EnumerationCompleted; otherwise nothing.
    virtual void Stop() = 0;
    [[nodiscard]] virtual Event<const Guid&>& LineAdded() = 0;
    [[nodiscard]] virtual Event<const Guid&>& LineRemoved() = 0;
    [[nodiscard]] virtual Event<const Guid&>& LineUpdated() = 0;
    [[nodiscard]] virtual Event<>& EnumerationCompleted() = 0;
    [[nodiscard]] virtual Event<>& Stopped() = 0;
};

class IPhoneCallStore {
public:
    IPhoneCallStore() = default;
    IPhoneCallStore(const IPhoneCallStore&) = delete;
    IPhoneCallStore& operator=(const IPhoneCallStore&) = delete;
    virtual ~IPhoneCallStore() = default;

    // Null when the platform gives none.
    [[nodiscard]] virtual std::shared_ptr<IPhoneLineWatcher> RequestLineWatcher() = 0;
};

// Property keys of a transport device's record in the device enumeration.
inline constexpr const char* kContainerIdProperty = "System.Devices.ContainerId";
inline constexpr const char* kTransportConnectedProperty =
    "System.Devices.PhoneLineTransportDevice.Connected";

}  // namespace plat::phoneline
