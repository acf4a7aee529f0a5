#include "DadAV/HandsfreeDevice.h"

#include <exception>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "DadAV/HandsfreeUtil.h"
#include "DadAV/HfThreading.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"

namespace DadAV {
namespace {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

constexpr const char* kFireEvent = "FireConnectionStateEvent";

}  // namespace

struct HandsfreeDevice::Private {};

std::shared_ptr<HandsfreeDevice> HandsfreeDevice::Create(
    std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration,
    std::shared_ptr<plat::IClock> clock) {
    if (!platform || !enumeration || !clock) {
        throw plat::ArgumentNullException(!platform      ? "platform"
                                          : !enumeration ? "enumeration"
                                                         : "clock");
    }
    return std::make_shared<HandsfreeDevice>(Private{}, std::move(platform),
                                             std::move(enumeration), std::move(clock));
}

HandsfreeDevice::HandsfreeDevice(Private,
                                 std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
                                 std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration,
                                 std::shared_ptr<plat::IClock> clock)
    : _platform(std::move(platform)),
      _enumeration(std::move(enumeration)),
      _clock(std::move(clock)),
      _mutex(std::string_view("Linkdeck/DadAV/HandsfreeDevice")) {
    Logger::LogFunction(".ctor");
}

// The halves' handlers hold this device weakly; nothing to undo.
HandsfreeDevice::~HandsfreeDevice() = default;

void HandsfreeDevice::Init(
    std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> btDeviceFactory) {
    Logger::LogFunction("Init");
    const std::weak_ptr<HandsfreeDevice> weak = shared_from_this();
    if (!_btDevice) {
        _btDevice = HandsfreeBluetoothDevice::Create(std::move(btDeviceFactory), _platform,
                                                     _enumeration, _clock);
        (void)_btDevice->DeviceFound().Add([weak](const std::string& deviceId, bool connected) {
            if (auto self = weak.lock()) {
                plat::Detach(BtDevice_DeviceFound(std::move(self), deviceId, connected));
            }
        });
        (void)_btDevice->ConnectionStatusChanged().Add([weak](bool connected) {
            Logger::LogFunction("BtDevice_ConnectionStateChanged");
            if (const auto self = weak.lock()) {
                self->_bluetoothConnectionStateChanged.Raise(connected);
            }
        });
        (void)_btDevice->ReconnectionDisallowed().Add([weak] {
            Logger::LogFunction("BtDevice_ReconnectionDisallowed");
            if (const auto self = weak.lock()) {
                plat::Detach(self->Stop());
            }
        });
    }
    if (!_phoneDevice) {
        _phoneDevice = HandsfreePhoneDevice::Create(_btDevice, _platform, _enumeration, _clock);
        (void)_phoneDevice->CallStateEvent().Add([weak](PhoneCallState state) {
            if (const auto self = weak.lock()) {
                self->_callStateEvent.Raise(self, state);
            }
        });
        (void)_phoneDevice->ConnectionStateEvent().Add([weak](PhoneConnectionState state) {
            if (const auto self = weak.lock()) {
                self->PhoneDevice_OnConnectionStateChanged(state);
            }
        });
        (void)_phoneDevice->ActiveCallEvent().Add(
            [weak](const std::shared_ptr<plat::phoneline::IPhoneCall>& call) {
                if (const auto self = weak.lock()) {
                    self->_activeCallEvent.Raise(self, call);
                }
            });
    }
}

plat::Task<bool> HandsfreeDevice::Start(std::string deviceId, bool isBtAddress) {
    Logger::LogFunction("Start");
    if (_isStarting.exchange(true)) {
        Logger::Log(level_enum::warn, "Handsfree device is already starting", "Start");
        return plat::FromResult(false);
    }
    if (!_btDevice) {
        _isStarting = false;
        Logger::Log(level_enum::err, "Not initialized", "Start");
        return plat::FromResult(false);
    }
    auto work = [self = shared_from_this(), deviceId = std::move(deviceId), isBtAddress] {
        return self->StartLocked(deviceId, isBtAddress);
    };
    return _mutex.InvokeTaskWithResultLocked(std::move(work), false, "Start");
}

plat::Task<bool> HandsfreeDevice::StartLocked(std::string deviceId, bool isBtAddress) {
    const auto self = shared_from_this();
    if (IsStarted()) {
        Logger::Log(level_enum::warn, "Handsfree device is already started", "Start");
        _isStarting = false;
        PostFireConnectionStateEvent(_connectionState);
        co_return true;
    }
    bool started = false;
    std::exception_ptr failure;
    try {
        started = co_await _btDevice->Start(std::move(deviceId), isBtAddress);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A later Start must not find this one still running, nor the Bluetooth half holding
        // the device it opened before failing (it would answer "already started" and never
        // report the device).
        try {
            co_await _btDevice->Stop();
        } catch (...) {
            Logger::Log(level_enum::err,
                        "Bluetooth side failed to stop after a failed start", "Start");
        }
        _isStarting = false;
        std::rethrow_exception(failure);
    }
    if (!started) {
        Logger::Log(fmt::format("Currently return value is ignored so firing a disconnected event "
                                "after {0} seconds",
                                DELAY_FIREEVENT_FAILEDTOCONNECT_PERIOD),
                    "Start");
        PostFireConnectionStateEvent(PhoneConnectionState::CANNOT_FIND_PHONE);
        _isStarting = false;
    }
    co_return started;
}

plat::Task<void> HandsfreeDevice::BtDevice_DeviceFound(std::shared_ptr<HandsfreeDevice> self,
                                                       std::string deviceId, bool connected) {
    Logger::LogFunction("BtDevice_DeviceFound");
    std::exception_ptr failure;
    try {
        co_await self->_phoneDevice->Start(std::move(deviceId), connected);
    } catch (...) {
        failure = std::current_exception();
    }
    self->_isStarting = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

plat::Task<void> HandsfreeDevice::Stop() {
    Logger::LogFunction("Stop");
    auto work = [self = shared_from_this()] { return self->StopLocked(); };
    return _mutex.InvokeTaskLocked(std::move(work), "Stop");
}

plat::Task<void> HandsfreeDevice::StopLocked() {
    const auto self = shared_from_this();
    if (!IsStarted() && !_isStarting) {
        Logger::Log("Handsfree device is already stopped", "Stop");
        co_return;
    }
    std::vector<plat::Task<void>> stops;
    if (_phoneDevice) {
        stops.push_back(_phoneDevice->Stop());
    }
    if (_btDevice) {
        stops.push_back(_btDevice->Stop());
    }
    std::exception_ptr failure;
    try {
        co_await plat::WhenAll(std::move(stops));
    } catch (...) {
        failure = std::current_exception();
    }
    _isStarting = false;
    HandsfreeUtil::DisposeToken(_fireEventToken, "Stop");
    Logger::Log("Handsfree device stopped", "Stop");
    if (failure) {
        std::rethrow_exception(failure);
    }
}

plat::Task<bool> HandsfreeDevice::Dial(std::string number, std::string name) {
    Logger::LogFunction("Dial");
    if (!_phoneDevice) {
        return plat::FromResult(false);
    }
    return _phoneDevice->Dial(std::move(number), std::move(name));
}

plat::Task<std::optional<plat::phoneline::PhoneLineDialResult>> HandsfreeDevice::DialWithResult(
    std::string number, std::string name) {
    Logger::LogFunction("DialWithResult");
    if (!_phoneDevice) {
        return plat::FromResult(std::optional<plat::phoneline::PhoneLineDialResult>{});
    }
    return _phoneDevice->DialWithResult(std::move(number), std::move(name));
}

void HandsfreeDevice::EnableRejectWithSms(bool enable) {
    if (_phoneDevice) {
        _phoneDevice->EnableRejectWithSms(enable);
    }
}

plat::Task<std::optional<plat::phoneline::PhoneCallsResult>> HandsfreeDevice::EnumCalls() {
    if (!_phoneDevice) {
        return plat::FromResult(std::optional<plat::phoneline::PhoneCallsResult>{});
    }
    return _phoneDevice->EnumCalls();
}

void HandsfreeDevice::PhoneDevice_OnConnectionStateChanged(PhoneConnectionState state) {
    Logger::LogFunction("PhoneDevice_OnConnectionStateChanged");
    if (state == PhoneConnectionState::BT_PHONE_OFF && _btDevice) {
        _btDevice->ReconnectBluetoothAsync();
    }
    if (state != _connectionState) {
        _connectionState = state;
        plat::Detach(FireConnectionStateEvent(shared_from_this(), state));
    }
}

int HandsfreeDevice::HoldBackSeconds(PhoneConnectionState state) const noexcept {
    const auto previous = _previousConnectionState;
    switch (state) {
        case PhoneConnectionState::DISCONNECTED:
            return previous == PhoneConnectionState::DISCONNECTED
                       ? DELAY_FIREEVENT_FAILEDTOCONNECT_PERIOD
                       : 0;
        case PhoneConnectionState::DIAL_ACCESS_DENIED:
        case PhoneConnectionState::READY:
            return 0;
        case PhoneConnectionState::FAILED_TO_CONNECT:
            return previous == PhoneConnectionState::DISCONNECTED ||
                           previous == PhoneConnectionState::BT_PHONE_OFF ||
                           previous == PhoneConnectionState::DIAL_ACCESS_DENIED ||
                           previous == PhoneConnectionState::LINE_ACCESS_DENIED
                       ? DELAY_FIREEVENT_FAILEDTOCONNECT_PERIOD
                       : DELAY_FIREEVENT_PERIOD;
        default:
            return DELAY_FIREEVENT_PERIOD;
    }
}

void HandsfreeDevice::PostFireConnectionStateEvent(PhoneConnectionState state) {
    HfThreading::T().Post([self = shared_from_this(), state]() -> plat::Task<void> {
        plat::Detach(FireConnectionStateEvent(self, state));
        return plat::CompletedTask();
    });
}

plat::Task<void> HandsfreeDevice::FireConnectionStateEvent(std::shared_ptr<HandsfreeDevice> self,
                                                           PhoneConnectionState state) {
    HandsfreeUtil::DisposeToken(self->_fireEventToken, kFireEvent);
    const int delay = self->HoldBackSeconds(state);
    self->_previousConnectionState = state;
    if (delay <= 0) {
        self->RaiseConnectionStateEvent(state);
        co_return;
    }
    self->_fireEventToken.emplace();
    const auto token = self->_fireEventToken->Token();
    Logger::Log(fmt::format("Delaying connection state event {0} by {1} second(s)",
                            ToString(state), delay),
                kFireEvent);
    bool elapsed = true;
    try {
        co_await self->_clock->Delay(std::chrono::seconds(delay), token);
    } catch (const plat::OperationCanceledException&) {
        elapsed = false;
    }
    if (!elapsed) {
        Logger::Log(fmt::format("Firing event {0} cancelled", ToString(state)), kFireEvent);
        co_return;
    }
    // The wait ends on the clock's thread; the state it reads lives on the hands-free thread.
    HfThreading::T().Post([self, state, token]() -> plat::Task<void> {
        if (token.IsCancellationRequested()) {
            Logger::Log(fmt::format("Firing event {0} cancelled", ToString(state)), kFireEvent);
        } else {
            Logger::Log(fmt::format("Delay elapsed: will send connection state event {0}",
                                    ToString(state)),
                        kFireEvent);
            self->RaiseConnectionStateEvent(state);
        }
        return plat::CompletedTask();
    });
}

void HandsfreeDevice::RaiseConnectionStateEvent(PhoneConnectionState state) {
    Logger::Log(fmt::format("Invoking connection state event {0}", ToString(state)), kFireEvent);
    _connectionStateEvent.Raise(shared_from_this(), state);
}

}  // namespace DadAV
