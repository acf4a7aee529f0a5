#include "DadAV/HandsfreePhoneDevice.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Os/WindowsVersion.h"
#include "DadAV/HfThreading.h"
#include "plat/Exception.h"

namespace DadAV {
namespace {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using plat::phoneline::AppCapabilityAccessStatus;

constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005U);
constexpr plat::Duration kTimerPeriod = std::chrono::seconds(HandsfreePhoneDevice::TIMER_AUTOCONNECT_PERIOD);

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

bool IsAccessDenied(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const plat::Exception& error) {
        return error.HResult() == kAccessDenied;
    } catch (...) {
        return false;
    }
}

}  // namespace

struct HandsfreePhoneDevice::Private {};

std::shared_ptr<HandsfreePhoneDevice> HandsfreePhoneDevice::Create(
    const std::shared_ptr<HandsfreeBluetoothDevice>& btDevice,
    std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration,
    std::shared_ptr<plat::IClock> clock) {
    if (!btDevice || !platform || !enumeration || !clock) {
        throw plat::ArgumentNullException(!btDevice    ? "btDevice"
                                          : !platform  ? "platform"
                                          : !enumeration ? "enumeration"
                                                         : "clock");
    }
    auto device = std::make_shared<HandsfreePhoneDevice>(Private{}, std::move(platform),
                                                         std::move(enumeration), std::move(clock));
    device->Subscribe(btDevice);
    return device;
}

HandsfreePhoneDevice::HandsfreePhoneDevice(
    Private, std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration,
    std::shared_ptr<plat::IClock> clock)
    : _platform(std::move(platform)),
      _clock(std::move(clock)),
      _phoneLine(HandsfreePhoneLine::Create(_platform, _clock)),
      _transportDevice(HandsfreeTransportDevice::Create(_platform, std::move(enumeration))),
      _mutex(std::string_view("Linkdeck/DadAV/HandsfreePhoneDevice")) {}

HandsfreePhoneDevice::~HandsfreePhoneDevice() {
    if (const auto bt = _btDevice.lock()) {
        bt->ConnectionStatusChanged().Remove(_btToken);
    }
    _transportDevice->Error().Remove(_errorToken);
    _transportDevice->ConnectedChanged().Remove(_connectedToken);
    if (_callStateSubscribed) {
        _platform->CallStateChanged().Remove(_callStateToken);
    }
}

void HandsfreePhoneDevice::Subscribe(const std::shared_ptr<HandsfreeBluetoothDevice>& btDevice) {
    const std::weak_ptr<HandsfreePhoneDevice> weak = shared_from_this();
    _btDevice = btDevice;
    _btToken = btDevice->ConnectionStatusChanged().Add([weak](bool connected) {
        Logger::Log(fmt::format("Connected={0}", BoolText(connected)),
                    "BtDevice_ConnectionStatusChanged");
        if (auto self = weak.lock()) {
            HfThreading::T().Post([self = std::move(self), connected] {
                return OnBtConnectionChanged(self, connected);
            });
        }
    });
    _errorToken = _transportDevice->Error().Add([weak](PhoneConnectionState errorState) {
        if (const auto self = weak.lock()) {
            self->ProcessState(errorState);
        }
    });
    _connectedToken = _transportDevice->ConnectedChanged().Add([weak] {
        if (const auto self = weak.lock()) {
            self->OnTransportConnectedChanged();
        }
    });
}

plat::Task<void> HandsfreePhoneDevice::Start(std::string deviceId, bool btConnected) {
    Logger::LogPrivate(fmt::format("deviceId={0}, btConnected={1}", deviceId, BoolText(btConnected)),
                       "Start");
    _btConnected = btConnected;
    _started = true;
    auto work = [self = shared_from_this(), deviceId = std::move(deviceId)] {
        return self->StartLocked(deviceId);
    };
    return _mutex.InvokeTaskLocked(std::move(work), "Start");
}

plat::Task<void> HandsfreePhoneDevice::StartLocked(std::string deviceId) {
    const auto self = shared_from_this();
    (void)co_await _transportDevice->Start(std::move(deviceId));
    const bool connected = co_await ConnectPhoneLineLockedAsync();
    if (!connected) {
        StartConnectTimerLocked();
    }
}

plat::Task<void> HandsfreePhoneDevice::Stop() {
    Logger::LogFunction("Stop");
    _started = false;
    auto work = [self = shared_from_this()] { return self->StopLocked(); };
    return _mutex.InvokeTaskLocked(std::move(work), "Stop");
}

plat::Task<void> HandsfreePhoneDevice::StopLocked() {
    const auto self = shared_from_this();
    co_await _transportDevice->Stop(true);
    // Ticks, attempts and evaluations queued behind the stop are about the line it drops.
    _mutex.CancelAll();
    Logger::Log("Stopping timer", "Stop");
    if (const auto timer = std::exchange(_connectTimer, nullptr)) {
        timer->Stop();
    }
    _insideCallback = false;
    Logger::Log("Resetting phone line", "Stop");
    ResetPhoneLine();
    ProcessState(PhoneConnectionState::DISCONNECTED);
    Logger::Log(fmt::format("Phone device stopped, connection state = {0}",
                            ToString(_connectionState)),
                "Stop");
}

void HandsfreePhoneDevice::ProcessState(std::optional<PhoneConnectionState> newState) {
    constexpr const char* kMember = "ProcessState";
    auto state = newState.value_or(_connectionState);
    if (!_btConnected) {
        Logger::Log("resetting phone line because there is no BT connection with phone", kMember);
        ResetPhoneLine();
        if (_connectionState != PhoneConnectionState::DIAL_ACCESS_DENIED &&
            state != PhoneConnectionState::DISCONNECTED) {
            state = PhoneConnectionState::BT_PHONE_OFF;
        }
    }
    Logger::Log(fmt::format("Changing internal state from {0} to {1}", ToString(_connectionState),
                            ToString(state)),
                kMember);
    if (state != _connectionState) {
        _connectionState = state;
        Logger::Log(fmt::format("Connection state changed: ConnectionState = {0}", ToString(state)),
                    kMember);
        if (state != PhoneConnectionState::READY && state != PhoneConnectionState::DISCONNECTED) {
            StartConnectTimerLocked();
        }
    }
    _connectionStateEvent.Raise(_connectionState);
    if (_connectionState == PhoneConnectionState::DISCONNECTED &&
        _callState != PhoneCallState::IDLE) {
        Logger::Log("Connection state is disconnected. Therefore resetting call state to idle",
                    kMember);
        _callState = PhoneCallState::IDLE;
        _callStateEvent.Raise(PhoneCallState::IDLE);
    }
}

bool HandsfreePhoneDevice::CallsPermissionAllowed() {
    const auto status = _platform->CheckAppCapability(kCallsCapability);
    Logger::Log(fmt::format("AppCapability({0}).RequestAccessAsync returned {1}", kCallsCapability,
                            plat::phoneline::ToString(status)),
                "GetCallsPermissionLockedAsync");
    return status == AppCapabilityAccessStatus::Allowed;
}

plat::Task<bool> HandsfreePhoneDevice::ConnectPhoneLineLockedAsync() {
    constexpr const char* kMember = "ConnectPhoneLineLockedAsync";
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        Logger::Log(fmt::format("Connecting to phone device, connection state = {0}",
                                ToString(_connectionState)),
                    kMember);
        if (!_btConnected) {
            Logger::Log(level_enum::err, "Phone BT is off or HF toggled off on the phone", kMember);
            ProcessState(PhoneConnectionState::BT_PHONE_OFF);
            co_return false;
        }
        if (!CallsPermissionAllowed()) {
            ProcessState(PhoneConnectionState::DIAL_ACCESS_DENIED);
            co_return false;
        }
        if (!_transportDevice->Connected()) {
            if (_connectionState == PhoneConnectionState::LINE_ACCESS_DENIED) {
                const bool permitted = co_await _transportDevice->VerifyPermissions();
                if (!permitted) {
                    co_return false;
                }
                (void)co_await _transportDevice->Restart();
            }
            ProcessState(PhoneConnectionState::FAILED_TO_CONNECT);
            co_return false;
        }
        const auto deviceId = _transportDevice->DeviceId().value_or("");
        const bool lineFound = co_await _phoneLine->GetLine(deviceId, _enableTextReply);
        if (!lineFound) {
            ProcessState(PhoneConnectionState::FAILED_TO_CONNECT);
            co_return false;
        }
        const bool transportConnected = co_await _transportDevice->ConnectAsync();
        if (!transportConnected) {
            ProcessState(PhoneConnectionState::FAILED_TO_CONNECT);
            co_return false;
        }
        if (!_callStateSubscribed) {
            const std::weak_ptr<HandsfreePhoneDevice> weak = self;
            _callStateToken = _platform->CallStateChanged().Add([weak] {
                if (const auto owner = weak.lock()) {
                    owner->OnCallStateChanged();
                }
            });
            _callStateSubscribed = true;
        }
        UpdateCallStateLocked();
        Logger::Log(fmt::format("Changing connection state from {0} to ready",
                                ToString(_connectionState)),
                    kMember);
        ProcessState(PhoneConnectionState::READY);
        plat::Detach(EnumCallsWhenReady(self));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    Brindlewave::Errors::ErrorReporter::ReportException(failure);
    Logger::Log(level_enum::err, Brindlewave::Errors::ExceptionUtils::Message(failure), kMember);
    ProcessState(PhoneConnectionState::FAILED_TO_CONNECT);
    co_return false;
}

void HandsfreePhoneDevice::StartConnectTimerLocked() {
    if (_connectTimer) {
        _connectTimer->Change(kTimerPeriod, kTimerPeriod);
        return;
    }
    const std::weak_ptr<HandsfreePhoneDevice> weak = shared_from_this();
    _connectTimer = _clock->CreateTimer(
        [weak] {
            if (const auto self = weak.lock()) {
                self->ConnectTimerCallback();
            }
        },
        kTimerPeriod, kTimerPeriod);
}

void HandsfreePhoneDevice::StopConnectTimerLocked() {
    if (_connectTimer) {
        _connectTimer->Stop();
    }
}

void HandsfreePhoneDevice::ConnectTimerCallback() {
    if (_insideCallback.exchange(true)) {
        Logger::Log("Already in callback", "ConnectTimerCallback");
        return;
    }
    HfThreading::T().Post([self = shared_from_this()] { return TimerTick(self); });
}

plat::Task<void> HandsfreePhoneDevice::TimerTick(std::shared_ptr<HandsfreePhoneDevice> self) {
    constexpr const char* kMember = "ConnectTimerCallback";
    std::exception_ptr failure;
    try {
        Logger::Log(fmt::format("Connect timer event, connection state = {0}",
                                ToString(self->_connectionState)),
                    kMember);
        auto work = [self]() -> plat::Task<void> {
            if (!self->_connectTimer) {
                Logger::Log("Timer disposed. Bail out", "ConnectTimerCallback");
                return plat::CompletedTask();
            }
            return self->TryToReconnectLockedAsync();
        };
        co_await self->_mutex.InvokeTaskLocked(std::move(work), kMember);
    } catch (...) {
        failure = std::current_exception();
    }
    self->_insideCallback = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

plat::Task<void> HandsfreePhoneDevice::TryToReconnectLockedAsync() {
    const auto self = shared_from_this();
    StopConnectTimerLocked();
    if (_connectionState != PhoneConnectionState::READY) {
        const bool connected = co_await ConnectPhoneLineLockedAsync();
        if (!connected) {
            StartConnectTimerLocked();
        }
    }
}

void HandsfreePhoneDevice::UpdateCallStateLocked() {
    constexpr const char* kMember = "UpdateCallStateLocked";
    if (!_started) {
        Logger::Log("Not started", kMember);
        return;
    }
    _callState = _platform->IsCallIncoming() ? PhoneCallState::INCOMING
                 : _platform->IsCallActive() ? PhoneCallState::ACTIVE
                                             : PhoneCallState::IDLE;
    Logger::Log(fmt::format("Call state is now {0}", ToString(_callState)), kMember);
    _callStateEvent.Raise(_callState);
}

void HandsfreePhoneDevice::OnCallStateChanged() {
    Logger::Log(fmt::format("Call state changed: CallActive = {0}, IncomingCall = {1}",
                            BoolText(_platform->IsCallActive()),
                            BoolText(_platform->IsCallIncoming())),
                "PhoneCallManager_CallStateChanged");
    HfThreading::T().Post([self = shared_from_this()] {
        auto work = [self] { self->UpdateCallStateLocked(); };
        return self->_mutex.InvokeLocked(std::move(work), "PhoneCallManager_CallStateChanged");
    });
}

void HandsfreePhoneDevice::ResetPhoneLine() {
    Logger::Log(fmt::format("Reset phone line called, connection state = {0}",
                            ToString(_connectionState)),
                "ResetPhoneLine");
    if (std::exchange(_callStateSubscribed, false)) {
        _platform->CallStateChanged().Remove(_callStateToken);
    }
    _phoneLine->ResetLine();
}

bool HandsfreePhoneDevice::PrepareToDial() {
    if (_connectionState != PhoneConnectionState::READY &&
        _connectionState != PhoneConnectionState::DIAL_ACCESS_DENIED) {
        Logger::Log(level_enum::err, "Unable to dial: phone device is not ready", "PrepareToDial");
        return false;
    }
    if (CallsPermissionAllowed()) {
        return true;
    }
    if (_connectionState == PhoneConnectionState::READY) {
        ProcessState(PhoneConnectionState::DIAL_ACCESS_DENIED);
    }
    return false;
}

void HandsfreePhoneDevice::OnDialFailure(const std::exception_ptr& failure) {
    if (IsAccessDenied(failure) && _connectionState == PhoneConnectionState::READY) {
        ProcessState(PhoneConnectionState::DIAL_ACCESS_DENIED);
    }
    Logger::Log(level_enum::err,
                fmt::format("Unable to dial: exception: {0}",
                            Brindlewave::Errors::ExceptionUtils::Message(failure)),
                "Dial");
}

plat::Task<bool> HandsfreePhoneDevice::Dial(std::string number, std::string name) {
    const auto self = shared_from_this();
    Logger::Log(fmt::format("Dialing number, connection state = {0}", ToString(_connectionState)),
                "Dial");
    Logger::LogPrivate("Number is " + number + ", name is " + name, "Dial");
    try {
        co_return PrepareToDial() && _phoneLine->Dial(number, name);
    } catch (...) {
        OnDialFailure(std::current_exception());
    }
    co_return false;
}

plat::Task<std::optional<plat::phoneline::PhoneLineDialResult>>
HandsfreePhoneDevice::DialWithResult(std::string number, std::string name) {
    const auto self = shared_from_this();
    Logger::Log(fmt::format("Dialing number, connection state = {0}", ToString(_connectionState)),
                "DialWithResult");
    Logger::LogPrivate("Number is " + number + ", name is " + name, "DialWithResult");
    std::exception_ptr failure;
    try {
        if (PrepareToDial()) {
            auto result = co_await _phoneLine->DialWithResult(number, name);
            Logger::Log(fmt::format("status={0}",
                                    result ? plat::phoneline::ToString(result->DialCallStatus)
                                           : std::string_view{}),
                        "DialWithResult");
            co_return result;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        OnDialFailure(failure);
    }
    co_return std::nullopt;
}

plat::Task<std::optional<plat::phoneline::PhoneCallsResult>> HandsfreePhoneDevice::EnumCalls() {
    const auto self = shared_from_this();
    if (Brindlewave::Os::WindowsVersion::Build() < kEnumCallsMinBuild) {
        Logger::Log("Not supported on Windows 10", "EnumCalls");
        co_return std::nullopt;
    }
    auto result = co_await _phoneLine->EnumCalls();
    if (result && result->OperationStatus == plat::phoneline::PhoneLineOperationStatus::Succeeded) {
        for (const auto& call : result->AllActivePhoneCalls) {
            Logger::Log(fmt::format("call id={0}, status={1}, audio={2}", call->CallId(),
                                    plat::phoneline::ToString(call->Status()),
                                    plat::phoneline::ToString(call->AudioDevice())),
                        "EnumCalls");
            _activeCallEvent.Raise(call);
        }
    }
    co_return result;
}

plat::Task<void> HandsfreePhoneDevice::EnumCallsWhenReady(
    std::shared_ptr<HandsfreePhoneDevice> self) {
    constexpr const char* kMember = "EnumCallsWhenReady";
    std::exception_ptr failure;
    try {
        Logger::Log("Ready so enumerate active calls", kMember);
        const auto result = co_await self->EnumCalls();
        const bool none =
            result &&
            result->OperationStatus == plat::phoneline::PhoneLineOperationStatus::Succeeded &&
            result->AllActivePhoneCalls.empty();
        if (none) {
            Logger::Log("No active calls found. Will retry after wait, just in case.", kMember);
            co_await self->_clock->Delay(kEnumRetryWait);
            Logger::Log("Finished waiting. Retrying to enumrate active calls", kMember);
            (void)co_await self->EnumCalls();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Logger::Log(level_enum::warn,
                    "ex=" + Brindlewave::Errors::ExceptionUtils::ToStringNoStack(failure), kMember);
    }
}

void HandsfreePhoneDevice::EnableRejectWithSms(bool enable) {
    Logger::Log(fmt::format("enable={0}", BoolText(enable)), "EnableRejectWithSms");
    _enableTextReply = enable;
    _phoneLine->SetTextReply(enable);
    Logger::Log(fmt::format("phoneLine.EnableTextReply updated with {0}", BoolText(enable)),
                "EnableRejectWithSms");
}

plat::Task<void> HandsfreePhoneDevice::OnBtConnectionChanged(
    std::shared_ptr<HandsfreePhoneDevice> self, bool connected) {
    self->_btConnected = connected;
    if (connected) {
        (void)co_await self->_transportDevice->Restart();
        co_return;
    }
    co_await self->_transportDevice->Stop(false);
    self->ProcessState();
}

void HandsfreePhoneDevice::OnTransportConnectedChanged() {
    if (!_transportDevice->Connected()) {
        return;
    }
    Logger::Log("Retry to connect", "TransportDevice_ConnectedChanged");
    auto work = [self = shared_from_this()] { return self->TryToReconnectLockedAsync(); };
    plat::Detach(_mutex.InvokeTaskLocked(std::move(work), "TransportDevice_ConnectedChanged"));
}

}  // namespace DadAV
