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

PhoneCallDirection PhoneCallInfo::Direction() const {
    return Get(&PhoneCallInfoValues::Direction);
}
void PhoneCallInfo::SetDirection(PhoneCallDirection value) {
    Set(&PhoneCallInfoValues::Direction, std::move(value));
}

std::string PhoneCallInfo::DisplayName() const {
    return Get(&PhoneCallInfoValues::DisplayName);
}
void PhoneCallInfo::SetDisplayName(std::string value) {
    Set(&PhoneCallInfoValues::DisplayName, std::move(value));
}

std::string PhoneCallInfo::ConferenceCallDisplayName() const {
    return Get(&PhoneCallInfoValues::ConferenceCallDisplayName);
}
void PhoneCallInfo::SetConferenceCallDisplayName(std::string value) {
    Set(&PhoneCallInfoValues::ConferenceCallDisplayName, std::move(value));
}

bool PhoneCallInfo::IsHoldSupported() const {
    return Get(&PhoneCallInfoValues::IsHoldSupported);
}
void PhoneCallInfo::SetIsHoldSupported(bool value) {
    Set(&PhoneCallInfoValues::IsHoldSupported, std::move(value));
}

std::string PhoneCallInfo::PhoneNumber() const {
    return Get(&PhoneCallInfoValues::PhoneNumber);
}
void PhoneCallInfo::SetPhoneNumber(std::string value) {
    Set(&PhoneCallInfoValues::PhoneNumber, std::move(value));
}

std::chrono::system_clock::time_point PhoneCallInfo::StartTime() const {
    return Get(&PhoneCallInfoValues::StartTime);
}
void PhoneCallInfo::SetStartTime(std::chrono::system_clock::time_point value) {
    Set(&PhoneCallInfoValues::StartTime, std::move(value));
}

PhoneCallStatus PhoneCallInfo::Status() const {
    return Get(&PhoneCallInfoValues::Status);
}
void PhoneCallInfo::SetStatus(PhoneCallStatus value) {
    Set(&PhoneCallInfoValues::Status, std::move(value));
}

std::string PhoneCallInfo::PhotoPath() const {
    return Get(&PhoneCallInfoValues::PhotoPath);
}
void PhoneCallInfo::SetPhotoPath(std::string value) {
    Set(&PhoneCallInfoValues::PhotoPath, std::move(value));
}

PhoneCallAudioDevice PhoneCallInfo::AudioDevice() const {
    return Get(&PhoneCallInfoValues::AudioDevice);
}
void PhoneCallInfo::SetAudioDevice(PhoneCallAudioDevice value) {
    Set(&PhoneCallInfoValues::AudioDevice, std::move(value));
}

bool PhoneCallInfo::IsMuted() const {
    return Get(&PhoneCallInfoValues::IsMuted);
}
void PhoneCallInfo::SetIsMuted(bool value) {
    Set(&PhoneCallInfoValues::IsMuted, std::move(value));
}

bool PhoneCallInfo::InConference() const {
    return Get(&PhoneCallInfoValues::InConference);
}
void PhoneCallInfo::SetInConference(bool value) {
    Set(&PhoneCallInfoValues::InConference, std::move(value));
}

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
