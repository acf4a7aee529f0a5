#pragma once

// The hands-free device the web object starts and stops: owns the Bluetooth half and the
// phone half, relays the phone half's call events and turns its connection-state reports
// into one held-back stream, so short-lived failure states never reach script (the newest
// request cancels one still held back).
//
// Threads: the web object calls every member through the hands-free thread (HfThreading),
// where the halves raise their events too, so the connection state and the hold-back live
// there. Only the starting flag is read on the caller's thread, before the lock. Start and
// Stop are serialized by one async lock. Events are raised synchronously with the device as
// sender; a held-back one where its wait resumes, on the hands-free thread.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "Common/Tasks/AsyncLock.h"
#include "DadAV/HandsfreeBluetoothDevice.h"
#include "DadAV/HandsfreePhoneDevice.h"
#include "DadAV/PhoneCallState.h"
#include "DadAV/PhoneConnectionState.h"
#include "plat/Cancellation.h"
#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/Task.h"

namespace DadAV {

class HandsfreeDevice final : public std::enable_shared_from_this<HandsfreeDevice> {
public:
    using Sender = std::shared_ptr<HandsfreeDevice>;

    // Hold-backs of the connection-state stream, seconds.
    static constexpr int DELAY_FIREEVENT_PERIOD = 1;
    static constexpr int DELAY_FIREEVENT_FAILEDTOCONNECT_PERIOD = 5;

    [[nodiscard]] static std::shared_ptr<HandsfreeDevice> Create(
        std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform =
            plat::phoneline::Platform(),
        std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration =
            plat::devices::Enumeration(),
        std::shared_ptr<plat::IClock> clock = plat::DefaultClock());
    ~HandsfreeDevice();

    // Creates both halves once; a null factory makes every Bluetooth open fail. Until Init
    // there is no phone half: Dial answers false, DialWithResult and EnumCalls null.
    void Init(std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> btDeviceFactory);
    // True once the Bluetooth half is up (the line's progress comes as ConnectionStateEvent);
    // false at once while a start runs, or when the phone is not found (CANNOT_FIND_PHONE
    // follows). A started device answers true and re-sends its state.
    [[nodiscard]] plat::Task<bool> Start(std::string deviceId, bool isBtAddress);
    [[nodiscard]] plat::Task<void> Stop();

    [[nodiscard]] plat::Task<bool> Dial(std::string number, std::string name);
    [[nodiscard]] plat::Task<std::optional<plat::phoneline::PhoneLineDialResult>> DialWithResult(
        std::string number, std::string name);
    void EnableRejectWithSms(bool enable);
    // The active calls come back through ActiveCallEvent.
    [[nodiscard]] plat::Task<std::optional<plat::phoneline::PhoneCallsResult>> EnumCalls();

    [[nodiscard]] PhoneConnectionState ConnectionState() const noexcept { return _connectionState; }
    [[nodiscard]] bool IsStarted() const noexcept {
        return _connectionState != PhoneConnectionState::DISCONNECTED;
    }

    [[nodiscard]] plat::Event<const Sender&, PhoneConnectionState>& ConnectionStateEvent() noexcept {
        return _connectionStateEvent;
    }
    [[nodiscard]] plat::Event<const Sender&, PhoneCallState>& CallStateEvent() noexcept {
        return _callStateEvent;
    }
    [[nodiscard]] plat::Event<const Sender&, const std::shared_ptr<plat::phoneline::IPhoneCall>&>&
    ActiveCallEvent() noexcept {
        return _activeCallEvent;
    }
    // The phone's Bluetooth link, as the Bluetooth half reports it; for the web object.
    [[nodiscard]] plat::Event<bool>& BluetoothConnectionStateChanged() noexcept {
        return _bluetoothConnectionStateChanged;
    }

    // The phone half once Init ran, else null; for diagnostics and tests.
    [[nodiscard]] const std::shared_ptr<HandsfreePhoneDevice>& PhoneDevice() const noexcept {
        return _phoneDevice;
    }

    struct Private;
    HandsfreeDevice(Private, std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
                    std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration,
                    std::shared_ptr<plat::IClock> clock);

private:
    [[nodiscard]] plat::Task<bool> StartLocked(std::string deviceId, bool isBtAddress);
    [[nodiscard]] plat::Task<void> StopLocked();
    static plat::Task<void> BtDevice_DeviceFound(std::shared_ptr<HandsfreeDevice> self,
                                                 std::string deviceId, bool connected);
    void PhoneDevice_OnConnectionStateChanged(PhoneConnectionState state);
    [[nodiscard]] int HoldBackSeconds(PhoneConnectionState state) const noexcept;
    static plat::Task<void> FireConnectionStateEvent(std::shared_ptr<HandsfreeDevice> self,
                                                     PhoneConnectionState state);
    void PostFireConnectionStateEvent(PhoneConnectionState state);
    void RaiseConnectionStateEvent(PhoneConnectionState state);

    const std::shared_ptr<plat::phoneline::IPhoneLinePlatform> _platform;
    const std::shared_ptr<plat::devices::IDeviceEnumeration> _enumeration;
    const std::shared_ptr<plat::IClock> _clock;
    Brindlewave::Tasks::AsyncLock _mutex;

    std::shared_ptr<HandsfreeBluetoothDevice> _btDevice;
    std::shared_ptr<HandsfreePhoneDevice> _phoneDevice;

    // On the hands-free thread.
    PhoneConnectionState _connectionState = PhoneConnectionState::DISCONNECTED;
    PhoneConnectionState _previousConnectionState = PhoneConnectionState::DISCONNECTED;
    std::optional<plat::CancellationTokenSource> _fireEventToken;
    // Read on the caller's thread before the lock.
    std::atomic<bool> _isStarting{false};

    plat::Event<const Sender&, PhoneConnectionState> _connectionStateEvent;
    plat::Event<const Sender&, PhoneCallState> _callStateEvent;
    plat::Event<const Sender&, const std::shared_ptr<plat::phoneline::IPhoneCall>&> _activeCallEvent;
    plat::Event<bool> _bluetoothConnectionStateChanged;
};

}  // namespace DadAV
