#pragma once

// What script is given of one call: a copy of the call's fields, taken at once when the event
// carrying it is raised on the main dispatcher, so the page sees the call as it is then, not
// as it was when the engine reported it. Immutable; script cannot construct one.

#include <chrono>
#include <cstdint>
#include <string>

#include "DadAV/PhoneCallInfo.h"

namespace LinkdeckBtPwa::Handsfree {

class CallExArgs final {
public:
    explicit CallExArgs(const DadAV::PhoneCallInfo& info);

    [[nodiscard]] const std::string& CallId() const noexcept { return _values.CallId; }
    [[nodiscard]] DadAV::PhoneCallDirection Direction() const noexcept { return _values.Direction; }
    [[nodiscard]] const std::string& DisplayName() const noexcept { return _values.DisplayName; }
    [[nodiscard]] bool IsHoldSupported() const noexcept { return _values.IsHoldSupported; }
    [[nodiscard]] const std::string& PhoneNumber() const noexcept { return _values.PhoneNumber; }
    // Whole milliseconds since 1970-01-01 00:00 UTC (negative before).
    [[nodiscard]] std::int64_t StartTime() const noexcept { return _startTime; }
    [[nodiscard]] DadAV::PhoneCallStatus Status() const noexcept { return _values.Status; }
    [[nodiscard]] const std::string& PhotoPath() const noexcept { return _values.PhotoPath; }
    [[nodiscard]] DadAV::PhoneCallAudioDevice AudioDevice() const noexcept {
        return _values.AudioDevice;
    }
    [[nodiscard]] bool IsMuted() const noexcept { return _values.IsMuted; }
    [[nodiscard]] bool InConference() const noexcept { return _values.InConference; }
    [[nodiscard]] const std::string& ConferenceCallDisplayName() const noexcept {
        return _values.ConferenceCallDisplayName;
    }

    // The script form of a call's start: milliseconds since 1970, the fraction dropped toward
    // zero.
    [[nodiscard]] static std::int64_t ToScriptTime(std::chrono::system_clock::time_point time);

private:
    const DadAV::PhoneCallInfoValues _values;
    const std::int64_t _startTime;
};

}  // namespace LinkdeckBtPwa::Handsfree
