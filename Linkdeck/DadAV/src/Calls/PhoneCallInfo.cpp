#include "DadAV/PhoneCallInfo.h"

#include <utility>

#include "Common/Logging/Logger.h"

namespace DadAV {
namespace {

using Brindlewave::UiCommon::Logger;

}  // namespace

nlohmann::json PhoneCallInfoValues::ToJson() const {
    const auto startMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(StartTime.time_since_epoch()).count();
    return nlohmann::json{
        {"CallId", CallId},
        {"Direction", static_cast<int>(Direction)},
        {"DisplayName", DisplayName},
        {"ConferenceCallDisplayName", ConferenceCallDisplayName},
        {"IsHoldSupported", IsHoldSupported},
        {"PhoneNumber", PhoneNumber},
        {"StartTime", startMs},
        {"Status", static_cast<int>(Status)},
        {"PhotoPath", PhotoPath},
        {"AudioDevice", static_cast<int>(AudioDevice)},
        {"IsMuted", IsMuted},
        {"InConference", InConference},
    };
}

PhoneCallInfo::PhoneCallInfo(std::string callId, PhoneCallStatus status,
                             PhoneCallAudioDevice audioDevice, bool isMuted)
    : _callId(std::move(callId)) {
    _values.CallId = _callId;
    _values.Status = status;
    _values.AudioDevice = audioDevice;
    _values.IsMuted = isMuted;
}

PhoneCallInfo::PhoneCallInfo(std::string callId, PhoneCallDirection direction,
                             std::string displayName, bool isHoldSupported,
                             std::string phoneNumber,
                             std::chrono::system_clock::time_point startTime,
                             PhoneCallStatus status, std::string photoPath,
                             PhoneCallAudioDevice audioDevice, bool isMuted)
    : _callId(std::move(callId)) {
    _values.CallId = _callId;
    _values.Direction = direction;
    _values.DisplayName = std::move(displayName);
    _values.IsHoldSupported = isHoldSupported;
    _values.PhoneNumber = std::move(phoneNumber);
    _values.StartTime = startTime;
    _values.Status = status;
    _values.PhotoPath = std::move(photoPath);
    _values.AudioDevice = audioDevice;
    _values.IsMuted = isMuted;
}

PhoneCallInfoValues PhoneCallInfo::Snapshot() const {
    std::lock_guard lock(_mutex);
    return _values;
}

#define DADAV_INFO_PROPERTY(Type, Name)              \
    Type PhoneCallInfo::Name() const {               \
        std::lock_guard lock(_mutex);                \
        return _values.Name;                         \
    }                                                \
    void PhoneCallInfo::Set##Name(Type value) {      \
        std::lock_guard lock(_mutex);                \
        _values.Name = std::move(value);             \
    }

DADAV_INFO_PROPERTY(PhoneCallDirection, Direction)
DADAV_INFO_PROPERTY(std::string, DisplayName)
DADAV_INFO_PROPERTY(std::string, ConferenceCallDisplayName)
DADAV_INFO_PROPERTY(bool, IsHoldSupported)
DADAV_INFO_PROPERTY(std::string, PhoneNumber)
DADAV_INFO_PROPERTY(std::chrono::system_clock::time_point, StartTime)
DADAV_INFO_PROPERTY(PhoneCallStatus, Status)
DADAV_INFO_PROPERTY(std::string, PhotoPath)
DADAV_INFO_PROPERTY(PhoneCallAudioDevice, AudioDevice)
DADAV_INFO_PROPERTY(bool, IsMuted)
DADAV_INFO_PROPERTY(bool, InConference)

#undef DADAV_INFO_PROPERTY

void PhoneCallInfo::SetConference(bool inConference, std::string displayName) {
    std::lock_guard lock(_mutex);
    _values.InConference = inConference;
    _values.ConferenceCallDisplayName = std::move(displayName);
}

bool PhoneCallInfo::UpdateNameIfNecessary(const std::string& newName, bool fromContacts) {
    std::string replaced;
    std::string now;
    {
        std::lock_guard lock(_mutex);
        auto& name = _values.DisplayName;
        const auto& number = _values.PhoneNumber;
        std::string next;
        if (newName.empty()) {
            if (!name.empty()) {
                return false;
            }
            next = number;
        } else if (name.empty() || name == number) {
            next = newName;
        } else if (fromContacts && newName != number) {
            next = newName;
        } else {
            return false;
        }
        if (next == name) {
            return false;
        }
        replaced = std::exchange(name, next);
        now = name;
    }
    Logger::LogPrivate("Display name " + replaced + " replaced with " + now,
                       "UpdateNameIfNecessary");
    return true;
}

}  // namespace DadAV
