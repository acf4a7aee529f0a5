#pragma once

// The phone half of the hands-free device: connects the phone's line once the Bluetooth link
// is up and retries every two seconds until it is ready; keeps the connection state and the
// call manager's call state and reports every evaluation of them; dials and lists calls.
//
// Threads: every member, the events and the state live on the hands-free thread
// (HfThreading); platform and timer callbacks are moved there before they touch anything. The
// timer thread only reads and sets the in-callback flag. Start, Stop, connection attempts,
// ticks and call-state evaluations are serialized by one async lock; dialing and listing
// calls run without it.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "Common/Tasks/AsyncLock.h"
#include "DadAV/HandsfreeBluetoothDevice.h"
#include "DadAV/HandsfreePhoneLine.h"
#include "DadAV/HandsfreeTransportDevice.h"
#include "DadAV/PhoneCallState.h"
#include "DadAV/PhoneConnectionState.h"
#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/phoneline/PhoneLinePlatform.h"

namespace DadAV {

class HandsfreePhoneDevice final : public std::enable_shared_from_this<HandsfreePhoneDevice> {
public:
    // Due time and period of the reconnect timer, seconds.
    static constexpr int TIMER_AUTOCONNECT_PERIOD = 2;
    static constexpr const char* PBAP_SERVICE_CLASS_ID = "0000112e-0000-1000-8000-00805f9b34fb";
    static constexpr const char* kCallsCapability = "phoneCall";
    // Builds below this one cannot list the active calls.
    static constexpr std::uint64_t kEnumCallsMinBuild = 19500;
    static constexpr plat::Duration kEnumRetryWait = std::chrono::milliseconds(1000);

    [[nodiscard]] static std::shared_ptr<HandsfreePhoneDevice> Create(
        const std::shared_ptr<HandsfreeBluetoothDevice>& btDevice,
        std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform =
            plat::phoneline::Platform(),
        std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration =
            plat::devices::Enumeration(),
        std::shared_ptr<plat::IClock> clock = plat::DefaultClock());
    ~HandsfreePhoneDevice();

    [[nodiscard]] plat::Task<void> Start(std::string deviceId, bool btConnected);
    [[nodiscard]] plat::Task<void> Stop();
    // False when the line is not ready, the capability is refused or the dial failed.
    [[nodiscard]] plat::Task<bool> Dial(std::string number, std::string name);
    // Null in the same cases.
    [[nodiscard]] plat::Task<std::optional<plat::phoneline::PhoneLineDialResult>> DialWithResult(
        std::string number, std::string name);
    // Raises ActiveCallEvent per active call; null on builds that cannot list calls.
    [[nodiscard]] plat::Task<std::optional<plat::phoneline::PhoneCallsResult>> EnumCalls();
    void EnableRejectWithSms(bool enable);

    [[nodiscard]] PhoneConnectionState ConnectionState() const noexcept { return _connectionState; }
    [[nodiscard]] PhoneCallState CallState() const noexcept { return _callState; }

    // After every evaluation of the connection state, changed or not.
    [[nodiscard]] plat::Event<PhoneConnectionState>& ConnectionStateEvent() noexcept {
        return _connectionStateEvent;
    }
    [[nodiscard]] plat::Event<PhoneCallState>& CallStateEvent() noexcept { return _callStateEvent; }
    [[nodiscard]] plat::Event<const std::shared_ptr<plat::phoneline::IPhoneCall>&>&
    ActiveCallEvent() noexcept {
        return _activeCallEvent;
    }

    struct Private;
    HandsfreePhoneDevice(Private, std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
                         std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration,
                         std::shared_ptr<plat::IClock> clock);

private:
    void Subscribe(const std::shared_ptr<HandsfreeBluetoothDevice>& btDevice);
    void ProcessState(std::optional<PhoneConnectionState> newState = std::nullopt);
    [[nodiscard]] plat::Task<bool> ConnectPhoneLineLockedAsync();
    [[nodiscard]] bool CallsPermissionAllowed();
    [[nodiscard]] plat::Task<void> TryToReconnectLockedAsync();
    [[nodiscard]] plat::Task<void> StartLocked(std::string deviceId);
    [[nodiscard]] plat::Task<void> StopLocked();
    void StartConnectTimerLocked();
    void StopConnectTimerLocked();
    void ConnectTimerCallback();
    static plat::Task<void> TimerTick(std::shared_ptr<HandsfreePhoneDevice> self);
    void UpdateCallStateLocked();
    void OnCallStateChanged();
    void ResetPhoneLine();
    [[nodiscard]] bool PrepareToDial();
    void OnDialFailure(const std::exception_ptr& failure);
    static plat::Task<void> EnumCallsWhenReady(std::shared_ptr<HandsfreePhoneDevice> self);
    static plat::Task<void> OnBtConnectionChanged(std::shared_ptr<HandsfreePhoneDevice> self,
                                                  bool connected);
    void OnTransportConnectedChanged();

    const std::shared_ptr<plat::phoneline::IPhoneLinePlatform> _platform;
    const std::shared_ptr<plat::IClock> _clock;
    const std::shared_ptr<HandsfreePhoneLine> _phoneLine;
    const std::shared_ptr<HandsfreeTransportDevice> _transportDevice;
    Brindlewave::Tasks::AsyncLock _mutex;

    std::weak_ptr<HandsfreeBluetoothDevice> _btDevice;
    plat::EventToken _btToken{};
    plat::EventToken _errorToken{};
    plat::EventToken _connectedToken{};
    plat::EventToken _callStateToken{};
    bool _callStateSubscribed = false;

    // On the hands-free thread.
    PhoneConnectionState _connectionState = PhoneConnectionState::DISCONNECTED;
    PhoneCallState _callState = PhoneCallState::IDLE;
    std::unique_ptr<plat::ITimer> _connectTimer;
    bool _btConnected = false;
    bool _enableTextReply = false;
    bool _started = false;
    // Set on the timer's thread, cleared on the hands-free thread.
    std::atomic<bool> _insideCallback{false};

    plat::Event<PhoneConnectionState> _connectionStateEvent;
    plat::Event<PhoneCallState> _callStateEvent;
    plat::Event<const std::shared_ptr<plat::phoneline::IPhoneCall>&> _activeCallEvent;
};

}  // namespace DadAV
