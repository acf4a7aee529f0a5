#pragma once

// The page's hold on the phone's calls ("HandsfreeService"): starts and stops the hands-free
// engine for a phone, reports its connection state, places and controls calls, and hands
// every new or changed call to script as a CallExArgs snapshot. It also carries the desktop
// call window's traffic: the window's button presses come in as calls (DoConnect, Hangup,
// ...) and its indications go out as the ungated events.
//
// Threads: script calls arrive on the main dispatcher or the background script's thread.
// Every engine operation is moved to the hands-free thread (HfThreading), either awaited
// (the operation completes with the work's result) or queued (returns at once, reports
// nothing). The engine raises its events there; the relays run there and post the script
// events to the main dispatcher, so script hears states and calls in the engine's order. The
// ungated events are raised synchronously on the hands-free thread. GetConnectionState reads
// the last state from any thread.
//
// Lifetimes: every engine handler, posted action and the FrameworkCrashed subscription hold
// the object weakly, so a raise or a late answer after it went reaches nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "Common/CommonComponent/ISubscribable.h"
#include "DadAV/HandsfreeDevice.h"
#include "DadAV/HandsfreeError.h"
#include "DadAV/IPhoneTriggerConsumer.h"
#include "DadAV/PhoneCallHandler.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "LinkdeckBtPwa/WebObjects/Handsfree/CallExArgs.h"
#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"
#include "plat/jsengine/ClassRegistry.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::Handsfree {

class HandsfreeServiceWrapper final : public IConnectableService,
                                      public CommonComponent::Subscribable,
                                      public DadAV::IPhoneTriggerConsumer,
                                      public plat::IDisposable,
                                      public std::enable_shared_from_this<HandsfreeServiceWrapper> {
public:
    using CallInfo = std::shared_ptr<DadAV::PhoneCallInfo>;

    // Over the process's phone line, device enumeration and clock.
    [[nodiscard]] static std::shared_ptr<HandsfreeServiceWrapper> Create();
    [[nodiscard]] static std::shared_ptr<HandsfreeServiceWrapper> Create(plat::ioc::Resolver& resolver);
    // The engine over the given phone-line root, device enumeration and clock.
    [[nodiscard]] static std::shared_ptr<HandsfreeServiceWrapper> Create(
        std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
        std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration,
        std::shared_ptr<plat::IClock> clock);
    ~HandsfreeServiceWrapper() override;

    // Gives the engine its device factory and starts relaying the engine's events. Once
    // only: a second call logs at warn and changes nothing.
    void Init(std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> btDeviceFactory);
    // Script's form: anything but a device factory is taken as none.
    void Init(const plat::jsengine::ScriptAny& btDeviceFactory);

    // --- The connection contract.
    [[nodiscard]] plat::Event<common::ProfileConnState>& ConnectionStateChanged() override {
        return _connectionStateChanged;
    }
    // Always 0; changes nothing.
    [[nodiscard]] plat::Task<std::int32_t> SetOs(bool isIos) override;
    // 0 when the engine started (or was started already), -1 when it did not, also when the
    // platform's call service failed on the way (FrameworkCrashed follows). The next state
    // reaches script even when it repeats the last one.
    [[nodiscard]] plat::Task<std::int32_t> Connect(std::string btPeerId) override;
    // Reports every tracked call Lost, then stops the engine; always 0.
    [[nodiscard]] plat::Task<std::int32_t> Disconnect() override;
    [[nodiscard]] plat::Task<std::int32_t> ForceDisconnect() override;

    // The last PhoneConnectionState taken from the engine, as a number; 0 before any.
    [[nodiscard]] std::int32_t GetConnectionState() const noexcept;

    // --- Calls. Awaited: the operation completes once the engine has done it (always 0).
    // True when a call was placed and is tracked.
    [[nodiscard]] plat::Task<bool> Dial(std::string phoneNumber, std::string name);
    [[nodiscard]] plat::Task<std::int32_t> AcceptCall(std::string callId);
    // No id: ends every call.
    [[nodiscard]] plat::Task<std::int32_t> DeclineCall(std::optional<std::string> callId);
    [[nodiscard]] plat::Task<std::int32_t> HangupCall();
    // The calls found come back as NewCallEx or CallExStatusChanged.
    [[nodiscard]] plat::Task<std::int32_t> EnumCalls();
    // Raises ShowConnectionState on the hands-free thread.
    [[nodiscard]] plat::Task<std::int32_t> ShowConnecting(bool show);

    // Queued: they return before their work runs and report nothing.
    // No id: ends every call.
    void Hangup(std::optional<std::string> callId);
    void Hold(std::string callId, bool hold);
    void Mute(std::string callId, bool mute);
    // True moves the audio to the phone, false to the PC.
    void Audio(std::string callId, bool audioToPhone);
    // "0" to "9", "*" and "#".
    void Keypad(std::string callId, std::string key);
    // `type` is not used.
    void SetCallerInfo(std::string callId, std::string name, std::string type, std::string pathPhoto);
    void EnableRejectWithSms(bool enable);
    // Raises ConnectionError with a new HandsfreeError.
    void SetError(bool popup, std::string title, std::string text);

    // Raise ConnectClicked or DisconnectClicked on the main dispatcher; connect nothing.
    void DoConnect();
    void DoDisconnect();

    // --- The call triggers.
    [[nodiscard]] DadAV::CallerInfoReceivedDelegate& CallerInfoReceived() override {
        return _callerInfoReceived;
    }
    // Script's registrations of CallerInfoReceived, which is never raised.
    plat::EventToken add_CallerInfoReceived(std::function<void(const plat::ValueSet&)> handler) {
        return _callerInfoReceived.Add(std::move(handler));
    }
    void remove_CallerInfoReceived(plat::EventToken token) { _callerInfoReceived.Remove(token); }
    void OnNewCall(const std::vector<std::string>& args) override;
    void OnDismissedWithMessageCall(const std::vector<std::string>& args) override;
    // Tracks the call when the engine is READY; otherwise logs and drops the trigger.
    void OnIncomingCall(const std::string& callId) override;
    // Enumerates the calls once Init has run.
    void OnPhoneCallActivated() override;

    // Removes the engine handlers Init installed; the engine runs on and FrameworkCrashed
    // still arrives.
    void Dispose() override;

    // --- Events. Gated ones are raised on the main dispatcher, the others on the hands-free
    // thread.
    plat::Event<std::int32_t> ConnectionStateMessage;
    plat::Event<> FrameworkCrashed;
    plat::Event<std::shared_ptr<CallExArgs>> NewCallEx;
    plat::Event<std::shared_ptr<CallExArgs>> CallExStatusChanged;
    plat::Event<> ConnectClicked;
    plat::Event<> DisconnectClicked;
    // The live call objects, for the desktop call window; ungated.
    plat::Event<CallInfo> NewPhoneCall;
    plat::Event<CallInfo> UpdatePhoneCall;
    plat::Event<bool> ShowConnectionState;
    plat::Event<std::shared_ptr<DadAV::HandsfreeError>> ConnectionError;

    // The engine, for the tests and the host's diagnostics.
    [[nodiscard]] const std::shared_ptr<DadAV::HandsfreeDevice>& Device() const noexcept {
        return _phoneDevice;
    }
    [[nodiscard]] const std::shared_ptr<DadAV::PhoneCallHandler>& CallHandler() const noexcept {
        return _phoneCallHandler;
    }

    struct Private;
    HandsfreeServiceWrapper(Private, std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
                            std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration,
                            std::shared_ptr<plat::IClock> clock);

private:
    using CallEvent = plat::Event<CallInfo>;
    using ScriptCallEvent = plat::Event<std::shared_ptr<CallExArgs>>;

    struct EngineTokens {
        plat::EventToken connectionState{};
        plat::EventToken callState{};
        plat::EventToken activeCall{};
        plat::EventToken newCallInfo{};
        plat::EventToken statusChanged{};
    };

    void SubscribeFrameworkCrashed();
    void SubscribeEngine();
    void PhoneDevice_ConnectionStateEvent(DadAV::PhoneConnectionState state);
    void PhoneDevice_CallStateEvent(DadAV::PhoneCallState state);
    void PhoneDevice_ActiveCallEvent(const std::shared_ptr<plat::phoneline::IPhoneCall>& call);
    void RelayCall(const CallInfo& info, CallEvent HandsfreeServiceWrapper::*native,
                   ScriptCallEvent HandsfreeServiceWrapper::*script, const char* member);

    [[nodiscard]] plat::Task<std::optional<std::int32_t>> ConnectBody(std::string btPeerId);
    [[nodiscard]] plat::Task<std::int32_t> DisconnectBody();
    [[nodiscard]] plat::Task<bool> DialBody(std::string phoneNumber, std::string name);
    // Runs `body(*this)` on the hands-free thread through PostAsync, holding the object.
    template <typename T, typename Body>
    [[nodiscard]] plat::Task<T> Awaited(Body body);
    // Queues `work(*this)` on the hands-free thread, holding the object weakly.
    template <typename Work>
    void Queued(Work work);
    // Raises `event` gated, on the main dispatcher, holding the object weakly.
    void PostClick(plat::Event<> HandsfreeServiceWrapper::*event);

    const std::shared_ptr<DadAV::HandsfreeDevice> _phoneDevice;
    const std::shared_ptr<DadAV::PhoneCallHandler> _phoneCallHandler;

    plat::Event<common::ProfileConnState> _connectionStateChanged;
    DadAV::CallerInfoReceivedDelegate _callerInfoReceived;

    // Written by the relays on the hands-free thread; read anywhere.
    std::atomic<DadAV::PhoneConnectionState> _connectionState{DadAV::PhoneConnectionState::DISCONNECTED};
    // Set by Connect's work and cleared by the relay, both on the hands-free thread.
    std::atomic<bool> _forceFireConnectionEvent{false};
    std::atomic<bool> _initialized{false};

    plat::EventToken _frameworkCrashedToken{};
    std::mutex _tokensMutex;
    std::optional<EngineTokens> _engineTokens;  // guarded by _tokensMutex
};

}  // namespace LinkdeckBtPwa::Handsfree
