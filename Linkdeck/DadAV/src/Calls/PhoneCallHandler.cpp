#include "DadAV/PhoneCallHandler.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "DadAV/HfThreading.h"
#include "plat/Exception.h"

namespace DadAV {
namespace {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using plat::phoneline::DtmfKey;
using plat::phoneline::IPhoneCall;
using plat::phoneline::PhoneCallOperationStatus;
using plat::phoneline::ToString;

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

bool IsOver(PhoneCallStatus status) {
    return status == PhoneCallStatus::Ended || status == PhoneCallStatus::Lost;
}

void LogDetails(const std::string& callId, const plat::phoneline::PhoneCallInfo& details,
                const char* member) {
    Logger::Log(fmt::format("Call={0}, Direction={1}, HoldSupported={2}", callId,
                            ToString(details.CallDirection), BoolText(details.IsHoldSupported)),
                member);
}

}  // namespace

struct PhoneCallHandler::Private {};

std::shared_ptr<PhoneCallHandler> PhoneCallHandler::Create(
    std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform) {
    if (!platform) {
        throw plat::ArgumentNullException("platform");
    }
    auto handler = std::make_shared<PhoneCallHandler>(Private{}, std::move(platform));
    const std::weak_ptr<PhoneCallHandler> weak = handler;
    handler->_confToken = handler->_confCall->StatusChanged().Add(
        [weak](const ConferenceCall::Sender&, const std::string& callId) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            if (const auto* cache = self->_phoneCalls.Find(callId)) {
                self->RaiseStatusChanged(cache->Info());
            }
        });
    return handler;
}

PhoneCallHandler::PhoneCallHandler(Private,
                                   std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform)
    : _platform(std::move(platform)) {}

PhoneCallHandler::~PhoneCallHandler() {
    _confCall->StatusChanged().Remove(_confToken);
    for (const auto& id : _phoneCalls.Ids()) {
        UnregisterPhoneCallEvents(*_phoneCalls.Find(id));
    }
}

std::optional<DtmfKey> PhoneCallHandler::DtmfKeyOf(const std::string& key) {
    if (key.size() != 1) {
        return std::nullopt;
    }
    const char c = key[0];
    if (c >= '0' && c <= '9') {
        return static_cast<DtmfKey>(c - '0');
    }
    if (c == '*') {
        return DtmfKey::Star;
    }
    if (c == '#') {
        return DtmfKey::Pound;
    }
    return std::nullopt;
}

plat::Task<std::optional<PhoneCallOperationStatus>> PhoneCallHandler::RunControl(
    std::string callId, Operation operation, const char* member) {
    const auto self = shared_from_this();
    const auto call = _platform->PhoneCallFromId(callId);
    if (!call) {
        Logger::Log(level_enum::err, "Failed to get phone call object for call id " + callId,
                    member);
        co_return std::nullopt;
    }
    auto pending = operation(*call);
    const auto status = co_await pending;
    Logger::Log(fmt::format("result = {0}", ToString(status)), member);
    co_return status;
}

plat::Task<void> PhoneCallHandler::AcceptCall(std::string callId) {
    Logger::Log("Call=" + callId, "AcceptCall");
    auto accept = [](IPhoneCall& call) { return call.AcceptIncomingAsync(); };
    (void)co_await RunControl(std::move(callId), accept, "AcceptCall");
}

plat::Task<void> PhoneCallHandler::DeclineCall(std::optional<std::string> callId) {
    const auto self = shared_from_this();
    if (!callId) {
        Logger::Log("Call=", "DeclineCall");
        co_await HangupAll();
        co_return;
    }
    Logger::Log("Call=" + *callId, "DeclineCall");
    auto end = [](IPhoneCall& call) { return call.EndAsync(); };
    (void)co_await RunControl(std::move(*callId), end, "DeclineCall");
}

plat::Task<void> PhoneCallHandler::HangupAll() {
    constexpr const char* kMember = "DeclineCall";
    const auto self = shared_from_this();
    const auto active = GetActiveCallId();
    if (!active) {
        co_return;
    }
    auto end = [](IPhoneCall& call) { return call.EndAsync(); };
    const auto ended = co_await RunControl(*active, end, kMember);
    // A call that did not end leaves no end to wait for; a deferred hang-up would end the
    // held call at some later, unrelated end.
    if (ended != PhoneCallOperationStatus::Succeeded) {
        co_return;
    }
    for (const auto& [id, cache] : _phoneCalls.Entries()) {
        const auto status = cache.Info()->Status();
        Logger::Log(fmt::format("Status of call {0} is {1}", id, ToString(status)), kMember);
        if (id != *active && status == PhoneCallStatus::Held) {
            _callIdToHangup = id;
            Logger::Log("Hangup callId " + id + " after " + *active + " ends", kMember);
            break;
        }
    }
}

plat::Task<void> PhoneCallHandler::HoldCall(std::string callId, bool hold) {
    Logger::Log(fmt::format("Call={0}, hold = {1}", callId, BoolText(hold)), "HoldCall");
    auto operation = [hold](IPhoneCall& call) {
        return hold ? call.HoldAsync() : call.ResumeFromHoldAsync();
    };
    (void)co_await RunControl(std::move(callId), operation, "HoldCall");
}

plat::Task<void> PhoneCallHandler::SetMute(std::string callId, bool mute) {
    Logger::Log(fmt::format("Call={0}, mute = {1}", callId, BoolText(mute)), "SetMute");
    auto operation = [mute](IPhoneCall& call) {
        return mute ? call.MuteAsync() : call.UnmuteAsync();
    };
    (void)co_await RunControl(std::move(callId), operation, "SetMute");
}

plat::Task<void> PhoneCallHandler::SetAudioRouting(std::string callId, bool audioToPhone) {
    Logger::Log(fmt::format("Call={0}, audioToPhone = {1}", callId, BoolText(audioToPhone)),
                "SetAudioRouting");
    auto operation = [audioToPhone](IPhoneCall& call) {
        return call.ChangeAudioDeviceAsync(audioToPhone ? PhoneCallAudioDevice::RemoteDevice
                                                        : PhoneCallAudioDevice::LocalDevice);
    };
    (void)co_await RunControl(std::move(callId), operation, "SetAudioRouting");
}

plat::Task<void> PhoneCallHandler::Dtmf(std::string callId, std::string key) {
    // Keypad tones during a call are often codes (voicemail, banking): private.
    Logger::LogPrivate("Call=" + callId + ", dtmf = " + key, "Dtmf");
    const auto mapped = DtmfKeyOf(key);
    if (!mapped) {
        Logger::Log(level_enum::err, "Key " + key + " is not supported", "Dtmf");
        co_return;
    }
    auto operation = [key = *mapped](IPhoneCall& call) { return call.SendDtmfKeyAsync(key); };
    (void)co_await RunControl(std::move(callId), operation, "Dtmf");
}

plat::Task<void> PhoneCallHandler::HangupActiveCall() {
    Logger::LogFunction("HangupActiveCall");
    const auto active = GetActiveCallId();
    if (!active) {
        return plat::CompletedTask();
    }
    return DeclineCall(*active);
}

std::optional<std::string> PhoneCallHandler::GetActiveCallId() const {
    constexpr const char* kMember = "GetActiveCallId";
    const auto entries = _phoneCalls.Entries();
    if (entries.empty()) {
        Logger::Log(level_enum::warn, "Line is idle: No calls", kMember);
        return std::nullopt;
    }
    if (entries.size() == 1) {
        return entries.front().first;
    }
    std::optional<std::string> held;
    for (const auto& [id, cache] : entries) {
        const auto status = cache.Info()->Status();
        Logger::Log(fmt::format("Status of call {0} is {1}", id, ToString(status)), kMember);
        if (status == PhoneCallStatus::Talking || status == PhoneCallStatus::Dialing) {
            return id;
        }
        if (status == PhoneCallStatus::Held) {
            held = id;
        }
    }
    Logger::Log("There are calls but no active one. Hangup the held one (the other might be "
                "incoming)",
                kMember);
    return held;
}

std::vector<std::shared_ptr<PhoneCallInfo>> PhoneCallHandler::Calls() const {
    std::vector<std::shared_ptr<PhoneCallInfo>> infos;
    for (const auto& [id, cache] : _phoneCalls.Entries()) {
        infos.push_back(cache.Info());
    }
    return infos;
}

bool PhoneCallHandler::IsCallNew(const std::string& callId) const {
    const bool tracked = _phoneCalls.Contains(callId);
    Logger::Log("call=" + callId + " is " + (tracked ? "not " : "") + "new", "IsCallNew");
    return !tracked;
}

plat::Task<void> PhoneCallHandler::UpdateCallDetails(std::string callId) {
    constexpr const char* kMember = "UpdateCallDetails";
    const auto self = shared_from_this();
    Logger::Log("Call=" + callId, kMember);
    auto call = _platform->PhoneCallFromId(callId);
    if (!call) {
        Logger::Log(level_enum::err, "Failed to get phone call object for call id " + callId,
                    kMember);
        co_return;
    }
    const auto status = call->Status();
    Logger::Log(fmt::format("Call={0}, status={1}", callId, ToString(status)), kMember);
    if (!IsCallNew(callId)) {
        co_await ProcessPhoneCallStatusChange(std::move(call));
        co_return;
    }
    if (IsOver(status)) {
        Logger::Log("Call " + callId + " already ended", kMember);
        co_return;
    }
    co_await AddCall(std::move(call));
}

plat::Task<void> PhoneCallHandler::AddCall(std::shared_ptr<IPhoneCall> call) {
    constexpr const char* kMember = "AddCall";
    const auto self = shared_from_this();
    const auto callId = call->CallId();
    auto info = std::make_shared<PhoneCallInfo>(callId, call->Status(), call->AudioDevice(),
                                                call->IsMuted());
    if (auto* previous = _phoneCalls.Find(callId)) {
        UnregisterPhoneCallEvents(*previous);
    }
    _phoneCalls.InsertOrAssign(callId, PhoneCallCache(call, info));
    Logger::Log(fmt::format("Call {0} was added to list: status={1}, audio={2}, muted={3}",
                            callId, ToString(info->Status()), ToString(info->AudioDevice()),
                            BoolText(info->IsMuted())),
                kMember);
    RegisterPhoneCallEvents(*_phoneCalls.Find(callId));

    const auto details = co_await call->GetPhoneCallInfoAsync();
    LogDetails(callId, details, kMember);
    Logger::LogPrivate("Number=" + details.PhoneNumber + ", Name=" + details.DisplayName, kMember);
    const auto* tracked = _phoneCalls.Find(callId);
    if (tracked == nullptr || tracked->Info() != info) {
        Logger::Log("Call " + callId + " is no longer on the list", kMember);
        co_return;
    }
    UpdateCallInfo(*info, details);
    info->SetAudioDevice(call->AudioDevice());
    info->SetIsMuted(call->IsMuted());
    _confCall->Refresh(_phoneCalls, callId);
    Logger::LogPrivate(info->ToJson().dump(), kMember);
    _newCallInfo.Raise(self, info);
    if (info->Status() == PhoneCallStatus::Talking &&
        call->AudioDevice() == PhoneCallAudioDevice::LocalDevice) {
        Logger::Log("New call " + callId + " has audio on the PC. Return audio to phone", kMember);
        (void)co_await call->ChangeAudioDeviceAsync(PhoneCallAudioDevice::RemoteDevice);
    }
}

plat::Task<void> PhoneCallHandler::ProcessPhoneCallStatusChange(std::shared_ptr<IPhoneCall> call) {
    constexpr const char* kMember = "ProcessPhoneCallStatusChange";
    const auto self = shared_from_this();
    const auto callId = call->CallId();
    const auto status = call->Status();
    Logger::Log(fmt::format("Call={0}, status={1}", callId, ToString(status)), kMember);
    const auto details = co_await call->GetPhoneCallInfoAsync();
    LogDetails(callId, details, kMember);
    const auto* tracked = _phoneCalls.Find(callId);
    if (tracked == nullptr) {
        Logger::Log("Call " + callId + " is no longer on the list", kMember);
        co_return;
    }
    const auto info = tracked->Info();
    UpdateCallInfo(*info, details);
    const auto previous = info->Status();
    if (previous != status) {
        Logger::Log(fmt::format("New status of call {0} is {1} instead of {2}", callId,
                                ToString(status), ToString(previous)),
                    kMember);
        info->SetStatus(status);
        _confCall->Refresh(_phoneCalls, callId);
    }
    RaiseStatusChanged(info);
    if (IsOver(status)) {
        RemoveCall(callId);
        co_await HangupDeferredCall();
    }
}

plat::Task<void> PhoneCallHandler::HangupDeferredCall() {
    constexpr const char* kMember = "ProcessPhoneCallStatusChange";
    const auto self = shared_from_this();
    const auto deferred = std::exchange(_callIdToHangup, std::nullopt);
    if (!deferred) {
        co_return;
    }
    Logger::Log("Now hangup call " + *deferred, kMember);
    // The user may have resumed the call meanwhile and be talking on it.
    const auto call = _platform->PhoneCallFromId(*deferred);
    if (!call || call->Status() != PhoneCallStatus::Held) {
        Logger::Log(fmt::format("Call {0} is no longer held, not hanging it up", *deferred),
                    kMember);
        co_return;
    }
    co_await DeclineCall(*deferred);
}

void PhoneCallHandler::RemoveCall(const std::string& callId) {
    auto* cache = _phoneCalls.Find(callId);
    if (cache == nullptr) {
        return;
    }
    auto removed = *cache;
    (void)_phoneCalls.Erase(callId);
    Logger::Log("Call " + callId + " was removed from list", "RemoveCall");
    UnregisterPhoneCallEvents(removed);
    Logger::Log("Unregistered call id " + callId + " for events", "RemoveCall");
}

void PhoneCallHandler::OnCallEvent(const std::shared_ptr<IPhoneCall>& call,
                                   std::function<void(PhoneCallHandler&, PhoneCallCache&)> apply,
                                   const char* member) {
    auto work = [weak = weak_from_this(), call, apply = std::move(apply),
                 member]() -> plat::Task<void> {
        const auto self = weak.lock();
        if (!self) {
            return plat::CompletedTask();
        }
        const auto callId = call->CallId();
        auto* cache = self->_phoneCalls.Find(callId);
        if (cache == nullptr) {
            Logger::Log("Call " + callId + " is no longer on the list", member);
            return plat::CompletedTask();
        }
        apply(*self, *cache);
        return plat::CompletedTask();
    };
    HfThreading::T().Post(std::move(work));
}

void PhoneCallHandler::RegisterPhoneCallEvents(PhoneCallCache& cache) {
    const std::weak_ptr<PhoneCallHandler> weak = shared_from_this();
    const auto& call = cache.Call();
    PhoneCallCache::Registration registration;
    registration.status = call->StatusChanged().Add([weak](const std::shared_ptr<IPhoneCall>& sender) {
        constexpr const char* kMember = "PhoneCall_StatusChanged";
        Logger::Log(fmt::format("Call={0}, Status={1}", sender->CallId(), ToString(sender->Status())),
                    kMember);
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        HfThreading::T().Post([weak, sender]() -> plat::Task<void> {
            const auto owner = weak.lock();
            if (!owner) {
                return plat::CompletedTask();
            }
            if (!owner->_phoneCalls.Contains(sender->CallId())) {
                Logger::Log("Call " + sender->CallId() + " is no longer on the list", kMember);
                return plat::CompletedTask();
            }
            return owner->ProcessPhoneCallStatusChange(sender);
        });
    });
    registration.muted = call->IsMutedChanged().Add([weak](const std::shared_ptr<IPhoneCall>& sender) {
        Logger::Log(fmt::format("Call={0}, Mute state={1}", sender->CallId(),
                                BoolText(sender->IsMuted())),
                    "PhoneCall_IsMutedChanged");
        if (const auto self = weak.lock()) {
            self->OnCallEvent(
                sender,
                [sender](PhoneCallHandler& owner, PhoneCallCache& tracked) {
                    tracked.Info()->SetIsMuted(sender->IsMuted());
                    owner.RaiseStatusChanged(tracked.Info());
                },
                "PhoneCall_IsMutedChanged");
        }
    });
    registration.audio = call->AudioDeviceChanged().Add([weak](const std::shared_ptr<IPhoneCall>& sender) {
        Logger::Log(fmt::format("Call={0}, AudioDevice={1}", sender->CallId(),
                                ToString(sender->AudioDevice())),
                    "PhoneCall_AudioDeviceChanged");
        if (const auto self = weak.lock()) {
            self->OnCallEvent(
                sender,
                [sender](PhoneCallHandler& owner, PhoneCallCache& tracked) {
                    tracked.Info()->SetAudioDevice(sender->AudioDevice());
                    owner.RaiseStatusChanged(tracked.Info());
                },
                "PhoneCall_AudioDeviceChanged");
        }
    });
    cache.registration = registration;
    Logger::Log("Registered call id " + call->CallId() + " for events", "RegisterPhoneCallEvents");
}

void PhoneCallHandler::UnregisterPhoneCallEvents(PhoneCallCache& cache) {
    if (const auto registration = std::exchange(cache.registration, std::nullopt)) {
        cache.Call()->StatusChanged().Remove(registration->status);
        cache.Call()->IsMutedChanged().Remove(registration->muted);
        cache.Call()->AudioDeviceChanged().Remove(registration->audio);
    }
}

void PhoneCallHandler::UpdateCallInfo(PhoneCallInfo& info,
                                      const plat::phoneline::PhoneCallInfo& details) {
    info.SetDirection(details.CallDirection);
    info.SetPhoneNumber(details.PhoneNumber);
    info.UpdateNameIfNecessary(details.DisplayName, false);
    info.SetIsHoldSupported(details.IsHoldSupported);
    info.SetStartTime(details.StartTime);
}

void PhoneCallHandler::RaiseStatusChanged(const std::shared_ptr<PhoneCallInfo>& info) {
    Logger::LogPrivate(info->ToJson().dump(), "RaiseStatusChanged");
    _statusChanged.Raise(shared_from_this(), info);
}

void PhoneCallHandler::SetCallerInfo(const std::string& callId, const std::string& name,
                                     const std::string& photoPath) {
    constexpr const char* kMember = "SetCallerInfo";
    auto* cache = _phoneCalls.Find(callId);
    if (cache == nullptr) {
        Logger::Log("Cannot find call " + callId, kMember);
        return;
    }
    cache->SetCallerInfo(name, photoPath);
    const auto info = cache->Info();
    Logger::Log("Updated call " + callId, kMember);
    Logger::LogPrivate("Updated call name=" + name + ", photoPath=" + photoPath, kMember);
    _confCall->Refresh(_phoneCalls, callId);
    RaiseStatusChanged(info);
}

void PhoneCallHandler::Stop() {
    Logger::LogFunction("Stop");
    const auto self = shared_from_this();
    for (auto& [id, cache] : _phoneCalls.Entries()) {
        if (_platform->PhoneCallFromId(id)) {
            UnregisterPhoneCallEvents(*_phoneCalls.Find(id));
        }
        cache.Info()->SetStatus(PhoneCallStatus::Lost);
        RaiseStatusChanged(cache.Info());
    }
    _phoneCalls.Clear();
    _callIdToHangup.reset();
}

}  // namespace DadAV
