#pragma once

// Keeps one PhoneCallInfo per call of the phone while the line is connected, current from the
// platform's per-call events, and carries out the call controls (answer, end, hold, mute,
// audio route, keypad tones, caller name and photo). Conference grouping is ConferenceCall's.
//
// The web object tells the handler about calls by id (UpdateCallDetails); the handler never
// lists calls itself. Call controls look the call up on the platform by id, so they work for
// a call that is not tracked; an unknown id is logged and the control completes.
//
// Threads: the map and all model work live on the hands-free thread (HfThreading): platform
// call events are moved there, and the web object calls every member there. Events are raised
// synchronously on that thread with the live PhoneCallInfo; readers elsewhere take
// Snapshot(). Awaits let other posted work run in between, so every step after one re-checks
// the map.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DadAV/ConferenceCall.h"
#include "DadAV/PhoneCallCache.h"
#include "DadAV/PhoneCallInfo.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/phoneline/PhoneLinePlatform.h"

namespace DadAV {

class PhoneCallHandler final : public std::enable_shared_from_this<PhoneCallHandler> {
public:
    using Sender = std::shared_ptr<PhoneCallHandler>;
    using InfoEvent = plat::Event<const Sender&, const std::shared_ptr<PhoneCallInfo>&>;

    [[nodiscard]] static std::shared_ptr<PhoneCallHandler> Create(
        std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform =
            plat::phoneline::Platform());
    ~PhoneCallHandler();

    [[nodiscard]] plat::Task<void> AcceptCall(std::string callId);
    // No id: ends the active call, then the first other held call once a call's end is seen.
    [[nodiscard]] plat::Task<void> DeclineCall(std::optional<std::string> callId);
    [[nodiscard]] plat::Task<void> HoldCall(std::string callId, bool hold);
    [[nodiscard]] plat::Task<void> SetMute(std::string callId, bool mute);
    [[nodiscard]] plat::Task<void> SetAudioRouting(std::string callId, bool audioToPhone);
    // Only "0"-"9", "*" and "#"; any other key is refused before the platform is asked.
    [[nodiscard]] plat::Task<void> Dtmf(std::string callId, std::string key);
    [[nodiscard]] plat::Task<void> HangupActiveCall();
    // Starts tracking the call, or processes it as a status change when tracked.
    [[nodiscard]] plat::Task<void> UpdateCallDetails(std::string callId);
    void SetCallerInfo(const std::string& callId, const std::string& name,
                       const std::string& photoPath);
    // Reports every tracked call Lost and forgets them all.
    void Stop();

    // The talking or dialing call (the first in map order), else the last held one; the only
    // call whatever its status; none without calls.
    [[nodiscard]] std::optional<std::string> GetActiveCallId() const;
    // The tracked calls in map order.
    [[nodiscard]] std::vector<std::shared_ptr<PhoneCallInfo>> Calls() const;

    // A call was added and its details filled.
    [[nodiscard]] InfoEvent& NewCallInfo() noexcept { return _newCallInfo; }
    // A tracked call changed in any way.
    [[nodiscard]] InfoEvent& StatusChanged() noexcept { return _statusChanged; }

    // The platform's key of a keypad text; none for a key outside the twelve.
    [[nodiscard]] static std::optional<plat::phoneline::DtmfKey> DtmfKeyOf(const std::string& key);

    struct Private;
    PhoneCallHandler(Private, std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform);

private:
    using Operation = std::function<plat::Task<plat::phoneline::PhoneCallOperationStatus>(
        plat::phoneline::IPhoneCall&)>;
    // Looks the call up on the platform and runs `operation` on it; none when not found.
    [[nodiscard]] plat::Task<std::optional<plat::phoneline::PhoneCallOperationStatus>> RunControl(
        std::string callId, Operation operation, const char* member);
    [[nodiscard]] plat::Task<void> HangupAll();
    [[nodiscard]] plat::Task<void> AddCall(std::shared_ptr<plat::phoneline::IPhoneCall> call);
    [[nodiscard]] plat::Task<void> ProcessPhoneCallStatusChange(
        std::shared_ptr<plat::phoneline::IPhoneCall> call);
    [[nodiscard]] plat::Task<void> HangupDeferredCall();
    [[nodiscard]] bool IsCallNew(const std::string& callId) const;
    void RemoveCall(const std::string& callId);
    void RegisterPhoneCallEvents(PhoneCallCache& cache);
    static void UnregisterPhoneCallEvents(PhoneCallCache& cache);
    void OnCallEvent(const std::shared_ptr<plat::phoneline::IPhoneCall>& call,
                     std::function<void(PhoneCallHandler&, PhoneCallCache&)> apply,
                     const char* member);
    static void UpdateCallInfo(PhoneCallInfo& info, const plat::phoneline::PhoneCallInfo& details);
    void RaiseStatusChanged(const std::shared_ptr<PhoneCallInfo>& info);

    const std::shared_ptr<plat::phoneline::IPhoneLinePlatform> _platform;
    const std::shared_ptr<ConferenceCall> _confCall = ConferenceCall::Create();
    plat::EventToken _confToken{};

    // On the hands-free thread.
    PhoneCallMap _phoneCalls;
    std::optional<std::string> _callIdToHangup;

    InfoEvent _newCallInfo;
    InfoEvent _statusChanged;
};

}  // namespace DadAV
