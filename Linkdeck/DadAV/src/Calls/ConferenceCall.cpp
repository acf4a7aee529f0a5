#include "DadAV/ConferenceCall.h"

#include <optional>
#include <vector>

#include <fmt/format.h>

#include "Common/Logging/Logger.h"

namespace DadAV {
namespace {

using Brindlewave::UiCommon::Logger;

}  // namespace

void ConferenceCall::Refresh(PhoneCallMap& calls, const std::string& callId) {
    RefreshInternal(calls, callId, false);
}

void ConferenceCall::Notify(const std::string& callId) {
    _statusChanged.Raise(shared_from_this(), callId);
}

void ConferenceCall::RefreshInternal(PhoneCallMap& calls, const std::string& callId,
                                     bool recursive) {
    constexpr const char* kMember = "RefreshInternal";
    Logger::Log("callId=" + callId, kMember);
    const auto* refreshed = calls.Find(callId);
    if (refreshed == nullptr) {
        return;
    }
    const auto status = refreshed->Info()->Status();
    if (status != PhoneCallStatus::Talking && status != PhoneCallStatus::Held) {
        RemoveCall(calls, callId, recursive);
        return;
    }
    std::vector<PhoneCallMap::Entry> members;
    std::optional<std::string> combined;
    for (auto& entry : calls.Entries()) {
        if (entry.second.Info()->Status() != status) {
            continue;
        }
        const auto name = entry.second.Info()->DisplayName();
        if (!combined) {
            combined = name;
        } else {
            *combined += " & " + name;
            Logger::LogPrivate("Combined display name is " + *combined, kMember);
        }
        members.push_back(std::move(entry));
    }
    if (members.size() >= 2) {
        for (const auto& [id, cache] : members) {
            cache.Info()->SetConference(true, *combined);
            Logger::Log("CallId " + id + " is in conference", kMember);
            if (id != callId) {
                Notify(id);
            }
        }
        return;
    }
    if (refreshed->Info()->InConference()) {
        RemoveCall(calls, callId, recursive);
    }
}

void ConferenceCall::RemoveCall(PhoneCallMap& calls, const std::string& callId, bool recursive) {
    constexpr const char* kMember = "RemoveCall";
    Logger::Log("callId=" + callId, kMember);
    if (const auto* removed = calls.Find(callId); removed && removed->Info()->InConference()) {
        Logger::Log(fmt::format("Call {0} has status {1} meaning it is no longer in conference",
                                callId, plat::phoneline::ToString(removed->Info()->Status())),
                    kMember);
        removed->Info()->SetConference(false, "");
        if (recursive) {
            Notify(callId);
        }
    }
    if (recursive) {
        return;
    }
    for (const auto& [id, cache] : calls.Entries()) {
        if (cache.Info()->InConference()) {
            RefreshInternal(calls, id, true);
        }
    }
}

}  // namespace DadAV
