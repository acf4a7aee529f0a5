#pragma once

#include <cstdint>

namespace LinkdeckPwa::WebObjects::OS {

enum class FocusAssistProfile : std::int32_t {
    NotSupported = -2,
    Failed = -1,
    Off = 0,
    PriorityOnly = 1,
    AlarmsOnly = 2,
};

// The focus-assist state as the companion reports it. Read-only to script. The profile holds
// whatever number the companion sent, unchecked against FocusAssistProfile.
class FocusAssistArgs {
public:
    [[nodiscard]] std::int32_t Profile() const noexcept { return profile_; }
    [[nodiscard]] bool AppAllowed() const noexcept { return appAllowed_; }
    [[nodiscard]] bool CallsAllowed() const noexcept { return callsAllowed_; }
    void SetProfile(std::int32_t profile) noexcept { profile_ = profile; }
    void SetAppAllowed(bool allowed) noexcept { appAllowed_ = allowed; }
    void SetCallsAllowed(bool allowed) noexcept { callsAllowed_ = allowed; }

private:
    std::int32_t profile_ = static_cast<std::int32_t>(FocusAssistProfile::Failed);
    bool appAllowed_ = true;
    bool callsAllowed_ = true;
};

}  // namespace LinkdeckPwa::WebObjects::OS
