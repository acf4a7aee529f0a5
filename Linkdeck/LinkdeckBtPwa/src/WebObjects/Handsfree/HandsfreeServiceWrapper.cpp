#include "LinkdeckBtPwa/WebObjects/Handsfree/HandsfreeServiceWrapper.h"

#include <exception>
#include <functional>
#include <typeindex>
#include <utility>

#include <fmt/format.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Os/WindowsVersion.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "DadAV/HfThreading.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::Handsfree {

struct HandsfreeServiceWrapper::Private {};

namespace {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using DadAV::HfThreading;
using DadAV::PhoneConnectionState;
using plat::phoneline::PhoneCallOperationStatus;
using plat::phoneline::PhoneCallStatus;

// Dial falls back to the plain dial up to this build, where the dial with a result is not
// dependable.
constexpr std::uint64_t kLastBuildWithDialFallback = 22563;

void LogFailure(const char* member) {
    Logger::Log(level_enum::err, "ex=" + ExceptionUtils::ToStringNoStack(std::current_exception()),
                member);
}

// Engine work started from inside an engine raise: nobody waits for it, so its failure is
// logged and dropped.
template <typename T>
plat::FireAndForget RunLogged(plat::Task<T> work, const char* member) {
    try {
        co_await work.ConfigureAwait(false);
    } catch (...) {
        LogFailure(member);
    }
}

// Posts `work` to the main dispatcher; a failure inside it is logged and goes no further.
// Without a main dispatcher the work is dropped with the dispatcher's log line.
void PostCatchLog(std::function<void()> work) {
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
        [work = std::move(work)] {
            try {
                work();
            } catch (...) {
                Logger::Log("failed calling method: " +
                                ExceptionUtils::ToStringNoStack(std::current_exception()),
                            "PostCatchLog");
            }
        },
        true);
}

// The engine's work, answered with the 0 of the operations that report nothing.
template <typename T>
plat::Task<std::int32_t> ThenZero(plat::Task<T> work) {
    co_await work;
    co_return 0;
}

common::ProfileConnState CoarseState(PhoneConnectionState state) {
    switch (state) {
        case PhoneConnectionState::READY:
            return common::ProfileConnState::Connected;
        case PhoneConnectionState::CANNOT_FIND_PHONE:
            return common::ProfileConnState::Blocked;
        default:
            return common::ProfileConnState::Disconnected;
    }
}

std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> FactoryOf(const plat::jsengine::ScriptAny& any) {
    using Factory = Brindlewave::Bluetooth::IBtDeviceFactory;
    const auto* object = std::get_if<plat::jsengine::NativeObject>(&any);
    if (object == nullptr || object->IsNull()) {
        return nullptr;
    }
    const std::type_index wanted(typeid(Factory));
    if (object->Type() == wanted) {
        return std::static_pointer_cast<Factory>(object->Pointer());
    }
    const auto* cls = plat::jsengine::ClassRegistry::Instance().FindClass(object->Type());
    void* cast = cls != nullptr ? cls->CastTo(object->Pointer().get(), wanted) : nullptr;
    return cast != nullptr ? std::shared_ptr<Factory>(object->Pointer(), static_cast<Factory*>(cast))
                           : nullptr;
}

}  // namespace

HandsfreeServiceWrapper::HandsfreeServiceWrapper(
    Private, std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration, std::shared_ptr<plat::IClock> clock)
    : _phoneDevice(DadAV::HandsfreeDevice::Create(platform, std::move(enumeration), std::move(clock))),
      _phoneCallHandler(DadAV::PhoneCallHandler::Create(std::move(platform))) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<HandsfreeServiceWrapper> HandsfreeServiceWrapper::Create() {
    return Create(plat::phoneline::Platform(), plat::devices::Enumeration(), plat::DefaultClock());
}

std::shared_ptr<HandsfreeServiceWrapper> HandsfreeServiceWrapper::Create(plat::ioc::Resolver&) {
    return Create();
}

std::shared_ptr<HandsfreeServiceWrapper> HandsfreeServiceWrapper::Create(
    std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration, std::shared_ptr<plat::IClock> clock) {
    auto wrapper = std::make_shared<HandsfreeServiceWrapper>(Private{}, std::move(platform),
                                                             std::move(enumeration), std::move(clock));
    wrapper->SubscribeFrameworkCrashed();
    return wrapper;
}

HandsfreeServiceWrapper::~HandsfreeServiceWrapper() {
    // The handler reaches nothing once the object is gone; removing it keeps the process's
    // list from growing with every object made.
    HfThreading::RemoveFrameworkCrashed(_frameworkCrashedToken);
}

void HandsfreeServiceWrapper::SubscribeFrameworkCrashed() {
    const std::weak_ptr<HandsfreeServiceWrapper> weak = weak_from_this();
    _frameworkCrashedToken = HfThreading::AddFrameworkCrashed([weak] {
        if (weak.expired()) {
            return;
        }
        PostCatchLog([weak] {
            if (const auto self = weak.lock()) {
                DelegateExtensions::InvokeConditionally(self->FrameworkCrashed, *self);
            }
        });
    });
}

void HandsfreeServiceWrapper::Init(std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> btDeviceFactory) {
    Logger::LogFunction("Init");
    if (_initialized.exchange(true)) {
        // A second set of handlers would deliver every state and call twice.
        Logger::Log(level_enum::warn, "Already initialized, ignoring", "Init");
        return;
    }
    _phoneDevice->Init(std::move(btDeviceFactory));
    SubscribeEngine();
}

void HandsfreeServiceWrapper::Init(const plat::jsengine::ScriptAny& btDeviceFactory) {
    Init(FactoryOf(btDeviceFactory));
}

void HandsfreeServiceWrapper::SubscribeEngine() {
    using Sender = DadAV::HandsfreeDevice::Sender;
    using HandlerSender = DadAV::PhoneCallHandler::Sender;
    const std::weak_ptr<HandsfreeServiceWrapper> weak = weak_from_this();
    EngineTokens tokens;
    tokens.connectionState = _phoneDevice->ConnectionStateEvent().Add(
        [weak](const Sender&, PhoneConnectionState state) {
            if (const auto self = weak.lock()) {
                self->PhoneDevice_ConnectionStateEvent(state);
            }
        });
    tokens.callState = _phoneDevice->CallStateEvent().Add([weak](const Sender&, DadAV::PhoneCallState state) {
        if (const auto self = weak.lock()) {
            self->PhoneDevice_CallStateEvent(state);
        }
    });
    tokens.activeCall = _phoneDevice->ActiveCallEvent().Add(
        [weak](const Sender&, const std::shared_ptr<plat::phoneline::IPhoneCall>& call) {
            if (const auto self = weak.lock()) {
                self->PhoneDevice_ActiveCallEvent(call);
            }
        });
    tokens.newCallInfo = _phoneCallHandler->NewCallInfo().Add([weak](const HandlerSender&, const CallInfo& info) {
        if (const auto self = weak.lock()) {
            self->RelayCall(info, &HandsfreeServiceWrapper::NewPhoneCall, &HandsfreeServiceWrapper::NewCallEx,
                            "PhoneCallHandler_NewCallInfo");
        }
    });
    tokens.statusChanged = _phoneCallHandler->StatusChanged().Add([weak](const HandlerSender&, const CallInfo& info) {
        if (const auto self = weak.lock()) {
            self->RelayCall(info, &HandsfreeServiceWrapper::UpdatePhoneCall,
                            &HandsfreeServiceWrapper::CallExStatusChanged, "PhoneCallHandler_StatusChanged");
        }
    });
    const std::lock_guard lock(_tokensMutex);
    _engineTokens = tokens;
}

void HandsfreeServiceWrapper::Dispose() {
    Logger::LogFunction("Dispose");
    std::optional<EngineTokens> tokens;
    {
        const std::lock_guard lock(_tokensMutex);
        tokens.swap(_engineTokens);
    }
    if (!tokens) {
        return;
    }
    _phoneDevice->ConnectionStateEvent().Remove(tokens->connectionState);
    _phoneDevice->CallStateEvent().Remove(tokens->callState);
    _phoneDevice->ActiveCallEvent().Remove(tokens->activeCall);
    _phoneCallHandler->NewCallInfo().Remove(tokens->newCallInfo);
    _phoneCallHandler->StatusChanged().Remove(tokens->statusChanged);
}

// --- Relays, on the hands-free thread.

void HandsfreeServiceWrapper::PhoneDevice_ConnectionStateEvent(PhoneConnectionState state) {
    constexpr const char* kMember = "PhoneDevice_ConnectionStateEvent";
    try {
        if (state == _connectionState.load() && _phoneDevice->IsStarted() && !_forceFireConnectionEvent.load()) {
            return;
        }
        _connectionState.store(state);
        const std::weak_ptr<HandsfreeServiceWrapper> weak = weak_from_this();
        PostCatchLog([weak, state, coarse = CoarseState(state)] {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            DelegateExtensions::InvokeConditionally(self->_connectionStateChanged, *self, coarse);
            DelegateExtensions::InvokeConditionally(self->ConnectionStateMessage, *self,
                                                    static_cast<std::int32_t>(state));
        });
        Logger::Log(fmt::format("Invoked connection state event {0}", DadAV::ToString(state)), kMember);
        _forceFireConnectionEvent.store(false);
    } catch (...) {
        LogFailure(kMember);
    }
}

void HandsfreeServiceWrapper::PhoneDevice_CallStateEvent(DadAV::PhoneCallState state) {
    constexpr const char* kMember = "PhoneDevice_CallStateEvent";
    if (state == DadAV::PhoneCallState::IDLE) {
        return;
    }
    Logger::Log("Call state is no longer idle so enumerate active calls", kMember);
    RunLogged(EnumCalls(), kMember);
}

void HandsfreeServiceWrapper::PhoneDevice_ActiveCallEvent(const std::shared_ptr<plat::phoneline::IPhoneCall>& call) {
    const std::string callId = call->CallId();
    Logger::Log("call id: " + callId, "PhoneDevice_ActiveCallEvent");
    Queued([callId](HandsfreeServiceWrapper& self) { return self._phoneCallHandler->UpdateCallDetails(callId); });
}

void HandsfreeServiceWrapper::RelayCall(const CallInfo& info, CallEvent HandsfreeServiceWrapper::*native,
                                        ScriptCallEvent HandsfreeServiceWrapper::*script, const char* member) {
    try {
        Logger::Log(fmt::format("CallId = {0}, status = {1}", info->CallId(),
                                plat::phoneline::ToString(info->Status())),
                    member);
        Logger::LogPrivate("Phone number = " + info->PhoneNumber(), member);
        (this->*native).Raise(info);
        const std::weak_ptr<HandsfreeServiceWrapper> weak = weak_from_this();
        PostCatchLog([weak, info, script] {
            if (const auto self = weak.lock()) {
                // The snapshot shows the call as it is now, on the main dispatcher.
                DelegateExtensions::InvokeConditionally((*self).*script, *self, std::make_shared<CallExArgs>(*info));
            }
        });
    } catch (...) {
        LogFailure(member);
    }
}

// --- Posting.

template <typename T, typename Body>
plat::Task<T> HandsfreeServiceWrapper::Awaited(Body body) {
    auto self = shared_from_this();
    Brindlewave::Bluetooth::Threading::BtWork<T> work = [self, body = std::move(body)]() mutable {
        return body(*self);
    };
    return HfThreading::T().PostAsync<T>(std::move(work));
}

template <typename Work>
void HandsfreeServiceWrapper::Queued(Work work) {
    const std::weak_ptr<HandsfreeServiceWrapper> weak = weak_from_this();
    HfThreading::T().Post([weak, work = std::move(work)]() -> plat::Task<void> {
        if (const auto self = weak.lock()) {
            return work(*self);
        }
        return plat::CompletedTask();
    });
}

void HandsfreeServiceWrapper::PostClick(plat::Event<> HandsfreeServiceWrapper::*event) {
    const std::weak_ptr<HandsfreeServiceWrapper> weak = weak_from_this();
    PostCatchLog([weak, event] {
        if (const auto self = weak.lock()) {
            DelegateExtensions::InvokeConditionally((*self).*event, *self);
        }
    });
}

// --- The connection contract.

plat::Task<std::int32_t> HandsfreeServiceWrapper::SetOs(bool) {
    return plat::FromResult<std::int32_t>(0);
}

plat::Task<std::int32_t> HandsfreeServiceWrapper::Connect(std::string btPeerId) {
    Logger::LogFunction("Connect");
    // A failure of the platform's call service ends the work with none instead of its
    // failure; 0 would tell script the engine started.
    auto started = Awaited<std::optional<std::int32_t>>(
        [btPeerId = std::move(btPeerId)](HandsfreeServiceWrapper& self) { return self.ConnectBody(btPeerId); });
    const std::optional<std::int32_t> result = co_await started;
    co_return result.value_or(-1);
}

plat::Task<std::optional<std::int32_t>> HandsfreeServiceWrapper::ConnectBody(std::string btPeerId) {
    const auto self = shared_from_this();
    _forceFireConnectionEvent.store(true);
    const bool started = co_await _phoneDevice->Start(std::move(btPeerId), true);
    co_return started ? 0 : -1;
}

plat::Task<std::int32_t> HandsfreeServiceWrapper::Disconnect() {
    Logger::LogFunction("Disconnect");
    return Awaited<std::int32_t>([](HandsfreeServiceWrapper& self) { return self.DisconnectBody(); });
}

plat::Task<std::int32_t> HandsfreeServiceWrapper::ForceDisconnect() {
    Logger::LogFunction("ForceDisconnect");
    return Awaited<std::int32_t>([](HandsfreeServiceWrapper& self) { return self.DisconnectBody(); });
}

plat::Task<std::int32_t> HandsfreeServiceWrapper::DisconnectBody() {
    const auto self = shared_from_this();
    _phoneCallHandler->Stop();
    co_await _phoneDevice->Stop();
    co_return 0;
}

std::int32_t HandsfreeServiceWrapper::GetConnectionState() const noexcept {
    return static_cast<std::int32_t>(_connectionState.load());
}

// --- Calls.

plat::Task<bool> HandsfreeServiceWrapper::Dial(std::string phoneNumber, std::string name) {
    Logger::LogFunction("Dial");
    return Awaited<bool>([phoneNumber = std::move(phoneNumber), name = std::move(name)](
                             HandsfreeServiceWrapper& self) { return self.DialBody(phoneNumber, name); });
}

plat::Task<bool> HandsfreeServiceWrapper::DialBody(std::string phoneNumber, std::string name) {
    constexpr const char* kMember = "Dial";
    const auto self = shared_from_this();
    const auto result = co_await _phoneDevice->DialWithResult(phoneNumber, name);
    if (!result) {
        co_return false;
    }
    if (result->DialCallStatus == PhoneCallOperationStatus::Succeeded) {
        if (!result->DialedCall) {
            throw plat::NullReferenceException("the dial succeeded without a call");
        }
        const std::string callId = result->DialedCall->CallId();
        const PhoneCallStatus status = result->DialedCall->Status();
        if (status != PhoneCallStatus::Lost && status != PhoneCallStatus::Ended) {
            co_await _phoneCallHandler->UpdateCallDetails(callId);
            co_return true;
        }
        Logger::Log(level_enum::err,
                    fmt::format("CallId {0} has status {1}, meaning dialing failed!", callId,
                                plat::phoneline::ToString(status)),
                    kMember);
        co_return false;
    }
    if (Brindlewave::Os::WindowsVersion::Build() > kLastBuildWithDialFallback) {
        co_return false;
    }
    Logger::Log(fmt::format("Falling back to Dial from DialWithResultAsync failure {0}",
                            plat::phoneline::ToString(result->DialCallStatus)),
                kMember);
    const bool dialed = co_await _phoneDevice->Dial(std::move(phoneNumber), std::move(name));
    co_return dialed;
}

plat::Task<std::int32_t> HandsfreeServiceWrapper::AcceptCall(std::string callId) {
    Logger::LogFunction("AcceptCall");
    return Awaited<std::int32_t>([callId = std::move(callId)](HandsfreeServiceWrapper& self) {
        return ThenZero(self._phoneCallHandler->AcceptCall(callId));
    });
}

plat::Task<std::int32_t> HandsfreeServiceWrapper::DeclineCall(std::optional<std::string> callId) {
    Logger::LogFunction("DeclineCall");
    return Awaited<std::int32_t>([callId = std::move(callId)](HandsfreeServiceWrapper& self) {
        return ThenZero(self._phoneCallHandler->DeclineCall(callId));
    });
}

plat::Task<std::int32_t> HandsfreeServiceWrapper::HangupCall() {
    Logger::LogFunction("HangupCall");
    return Awaited<std::int32_t>([](HandsfreeServiceWrapper& self) {
        return ThenZero(self._phoneCallHandler->HangupActiveCall());
    });
}

plat::Task<std::int32_t> HandsfreeServiceWrapper::EnumCalls() {
    Logger::LogFunction("EnumCalls");
    return Awaited<std::int32_t>([](HandsfreeServiceWrapper& self) {
        return ThenZero(self._phoneDevice->EnumCalls());
    });
}

plat::Task<std::int32_t> HandsfreeServiceWrapper::ShowConnecting(bool show) {
    Logger::LogFunction("ShowConnecting");
    return Awaited<std::int32_t>([show](HandsfreeServiceWrapper& self) {
        self.ShowConnectionState.Raise(show);
        return plat::FromResult<std::int32_t>(0);
    });
}

void HandsfreeServiceWrapper::Hangup(std::optional<std::string> callId) {
    Queued([callId = std::move(callId)](HandsfreeServiceWrapper& self) {
        return self._phoneCallHandler->DeclineCall(callId);
    });
}

void HandsfreeServiceWrapper::Hold(std::string callId, bool hold) {
    Queued([callId = std::move(callId), hold](HandsfreeServiceWrapper& self) {
        return self._phoneCallHandler->HoldCall(callId, hold);
    });
}

void HandsfreeServiceWrapper::Mute(std::string callId, bool mute) {
    Queued([callId = std::move(callId), mute](HandsfreeServiceWrapper& self) {
        return self._phoneCallHandler->SetMute(callId, mute);
    });
}

void HandsfreeServiceWrapper::Audio(std::string callId, bool audioToPhone) {
    Queued([callId = std::move(callId), audioToPhone](HandsfreeServiceWrapper& self) {
        return self._phoneCallHandler->SetAudioRouting(callId, audioToPhone);
    });
}

void HandsfreeServiceWrapper::Keypad(std::string callId, std::string key) {
    Queued([callId = std::move(callId), key = std::move(key)](HandsfreeServiceWrapper& self) {
        return self._phoneCallHandler->Dtmf(callId, key);
    });
}

void HandsfreeServiceWrapper::SetCallerInfo(std::string callId, std::string name, std::string,
                                            std::string pathPhoto) {
    Queued([callId = std::move(callId), name = std::move(name),
            pathPhoto = std::move(pathPhoto)](HandsfreeServiceWrapper& self) {
        self._phoneCallHandler->SetCallerInfo(callId, name, pathPhoto);
        return plat::CompletedTask();
    });
}

void HandsfreeServiceWrapper::EnableRejectWithSms(bool enable) {
    Queued([enable](HandsfreeServiceWrapper& self) {
        Logger::Log(fmt::format("enable={0}", enable ? "True" : "False"), "EnableRejectWithSms");
        self._phoneDevice->EnableRejectWithSms(enable);
        return plat::CompletedTask();
    });
}

void HandsfreeServiceWrapper::SetError(bool popup, std::string title, std::string text) {
    Queued([popup, title = std::move(title), text = std::move(text)](HandsfreeServiceWrapper& self) {
        self.ConnectionError.Raise(std::make_shared<DadAV::HandsfreeError>(popup, title, text));
        return plat::CompletedTask();
    });
}

void HandsfreeServiceWrapper::DoConnect() {
    Logger::LogFunction("DoConnect");
    PostClick(&HandsfreeServiceWrapper::ConnectClicked);
}

void HandsfreeServiceWrapper::DoDisconnect() {
    Logger::LogFunction("DoDisconnect");
    PostClick(&HandsfreeServiceWrapper::DisconnectClicked);
}

// --- The call triggers.

void HandsfreeServiceWrapper::OnNewCall(const std::vector<std::string>& args) {
    Logger::Log(level_enum::err, "Obsolete!!! Call id = " + (args.empty() ? std::string() : args.front()),
                "OnNewCall");
}

void HandsfreeServiceWrapper::OnDismissedWithMessageCall(const std::vector<std::string>&) {
    Logger::Log(level_enum::err, "Obsolete!!!", "OnDismissedWithMessageCall");
}

void HandsfreeServiceWrapper::OnIncomingCall(const std::string& callId) {
    constexpr const char* kMember = "OnIncomingCall";
    Logger::Log("call id: " + callId, kMember);
    const PhoneConnectionState state = _connectionState.load();
    if (state != PhoneConnectionState::READY) {
        Logger::Log(level_enum::warn,
                    fmt::format("Module is not ready, state is {0}. Ignore call", DadAV::ToString(state)), kMember);
        return;
    }
    // The tracker's map lives on the hands-free thread: inline when the trigger comes on it,
    // queued from any other.
    const std::weak_ptr<HandsfreeServiceWrapper> weak = weak_from_this();
    Brindlewave::Bluetooth::Threading::BtWork<void> discover = [weak, callId]() -> plat::Task<void> {
        if (const auto self = weak.lock()) {
            return self->_phoneCallHandler->UpdateCallDetails(callId);
        }
        return plat::CompletedTask();
    };
    RunLogged(HfThreading::T().PostOrRunAsync(std::move(discover)), kMember);
}

void HandsfreeServiceWrapper::OnPhoneCallActivated() {
    if (_initialized.load()) {
        RunLogged(EnumCalls(), "OnPhoneCallActivated");
    }
}

}  // namespace LinkdeckBtPwa::Handsfree
