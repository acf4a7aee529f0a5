#pragma once

// The program's model of one call of the phone: who, which way, its status, where its audio
// is, and whether it belongs to a conference.
//
// Threads: written on the hands-free thread by the call handler; read from any thread (the
// web object copies it on the UI thread, the desktop window's proxy reads the live object).
// Every field sits under one mutex; Snapshot() copies them all at once for a consistent view.

#include <chrono>
#include <mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "plat/phoneline/PhoneLineTypes.h"

namespace DadAV {

using PhoneCallStatus = plat::phoneline::PhoneCallStatus;
using PhoneCallDirection = plat::phoneline::PhoneCallDirection;
using PhoneCallAudioDevice = plat::phoneline::PhoneCallAudioDevice;

// The fields of a call at one moment.
struct PhoneCallInfoValues {
    std::string CallId;
    PhoneCallDirection Direction = PhoneCallDirection::Unknown;
    std::string DisplayName;
    std::string ConferenceCallDisplayName;
    bool IsHoldSupported = false;
    std::string PhoneNumber;
    std::chrono::system_clock::time_point StartTime{};
    PhoneCallStatus Status = PhoneCallStatus::Lost;
    std::string PhotoPath;
    PhoneCallAudioDevice AudioDevice = PhoneCallAudioDevice::Unknown;
    bool IsMuted = false;
    bool InConference = false;

    // Keys are the property names; the start time is milliseconds since 1970 (UTC).
    [[nodiscard]] nlohmann::json ToJson() const;
};

class PhoneCallInfo final {
public:
    PhoneCallInfo(std::string callId, PhoneCallStatus status, PhoneCallAudioDevice audioDevice,
                  bool isMuted);
    PhoneCallInfo(std::string callId, PhoneCallDirection direction, std::string displayName,
                  bool isHoldSupported, std::string phoneNumber,
                  std::chrono::system_clock::time_point startTime, PhoneCallStatus status,
                  std::string photoPath, PhoneCallAudioDevice audioDevice, bool isMuted);
    PhoneCallInfo(const PhoneCallInfo&) = delete;
    PhoneCallInfo& operator=(const PhoneCallInfo&) = delete;

    [[nodiscard]] PhoneCallInfoValues Snapshot() const;
    [[nodiscard]] nlohmann::json ToJson() const { return Snapshot().ToJson(); }

    [[nodiscard]] const std::string& CallId() const noexcept { return _callId; }
    [[nodiscard]] PhoneCallDirection Direction() const;
    [[nodiscard]] std::string DisplayName() const;
    [[nodiscard]] std::string ConferenceCallDisplayName() const;
    [[nodiscard]] bool IsHoldSupported() const;
    [[nodiscard]] std::string PhoneNumber() const;
    [[nodiscard]] std::chrono::system_clock::time_point StartTime() const;
    [[nodiscard]] PhoneCallStatus Status() const;
    [[nodiscard]] std::string PhotoPath() const;
    [[nodiscard]] PhoneCallAudioDevice AudioDevice() const;
    [[nodiscard]] bool IsMuted() const;
    [[nodiscard]] bool InConference() const;

    void SetDirection(PhoneCallDirection value);
    void SetDisplayName(std::string value);
    void SetConferenceCallDisplayName(std::string value);
    void SetIsHoldSupported(bool value);
    void SetPhoneNumber(std::string value);
    void SetStartTime(std::chrono::system_clock::time_point value);
    void SetStatus(PhoneCallStatus value);
    void SetPhotoPath(std::string value);
    void SetAudioDevice(PhoneCallAudioDevice value);
    void SetIsMuted(bool value);
    void SetInConference(bool value);
    // The conference fields together, so no reader sees one without the other.
    void SetConference(bool inConference, std::string displayName);

    // The display-name rule: a name from the call's details fills an empty name or replaces
    // the number shown in its place; a contacts name (`fromContacts`) also replaces another
    // name unless it is the number. An empty name over an empty display name shows the
    // number. Returns whether the name changed.
    bool UpdateNameIfNecessary(const std::string& newName, bool fromContacts);

private:
    template <typename T>
    [[nodiscard]] T Get(T PhoneCallInfoValues::*field) const {
        std::lock_guard lock(_mutex);
        return _values.*field;
    }
    template <typename T>
    void Set(T PhoneCallInfoValues::*field, T value) {
        std::lock_guard lock(_mutex);
        _values.*field = std::move(value);
    }

    const std::string _callId;
    mutable std::mutex _mutex;
    PhoneCallInfoValues _values;
};

}  // namespace DadAV
