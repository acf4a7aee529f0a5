#pragma once

// The process's external configuration: values a signed configuration file may set, read by
// the page and by native code. Script writes while other threads read, so every property sits
// under one mutex. A configuration nobody loaded keeps the app blocked.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Common/Patterns/Singleton.h"

namespace LinkdeckPwa::WebObjects::Config {

class ExternalConfig {
public:
    ExternalConfig();

    // Created with the defaults on first use.
    [[nodiscard]] static std::shared_ptr<ExternalConfig> GetInstance();
    static void SetInstance(std::shared_ptr<ExternalConfig> instance);
    // The next GetInstance creates a fresh default instance.
    static void ResetInstance();

#define LINKDECK_CONFIG_PROPERTY(Type, Name)                \
    [[nodiscard]] Type Name() const {                       \
        std::lock_guard lock(mutex_);                       \
        return values_.Name;                                \
    }                                                       \
    void Set##Name(Type value) {                            \
        std::lock_guard lock(mutex_);                       \
        values_.Name = std::move(value);                    \
    }
    LINKDECK_CONFIG_PROPERTY(bool, DebugSuspend)
    LINKDECK_CONFIG_PROPERTY(std::int32_t, LogLevel)
    LINKDECK_CONFIG_PROPERTY(std::optional<std::int32_t>, DebugRatingPromptTimerMinutes)
    LINKDECK_CONFIG_PROPERTY(std::int32_t, StartupDelay)
    LINKDECK_CONFIG_PROPERTY(std::int32_t, WelcomeToastDelay)
    LINKDECK_CONFIG_PROPERTY(bool, IsInternalBuild)
    LINKDECK_CONFIG_PROPERTY(bool, IsSelfHost)
    LINKDECK_CONFIG_PROPERTY(bool, DisableExperiments)
    LINKDECK_CONFIG_PROPERTY(std::uint64_t, WindowsBuild)
    LINKDECK_CONFIG_PROPERTY(std::uint64_t, WindowsRevision)
    LINKDECK_CONFIG_PROPERTY(std::optional<std::int32_t>, PushNotificationExpireTimeMinutes)
    LINKDECK_CONFIG_PROPERTY(bool, UseHandsfreeCallApi)
    LINKDECK_CONFIG_PROPERTY(bool, DisablePrivateLogs)
    LINKDECK_CONFIG_PROPERTY(std::optional<std::string>, NavigationUrl)
    LINKDECK_CONFIG_PROPERTY(bool, IsAppBlocked)
#undef LINKDECK_CONFIG_PROPERTY

private:
    struct Values {
        bool DebugSuspend = false;
        std::int32_t LogLevel = 6;
        std::optional<std::int32_t> DebugRatingPromptTimerMinutes;
        std::int32_t StartupDelay = 10;
        std::int32_t WelcomeToastDelay = 0;
        bool IsInternalBuild = false;
        bool IsSelfHost = false;
        bool DisableExperiments = false;
        std::uint64_t WindowsBuild = 0;
        std::uint64_t WindowsRevision = 0;
        std::optional<std::int32_t> PushNotificationExpireTimeMinutes;
        bool UseHandsfreeCallApi = true;
        bool DisablePrivateLogs = true;
        std::optional<std::string> NavigationUrl;
        bool IsAppBlocked = true;
    };

    mutable std::mutex mutex_;
    Values values_;
};

}  // namespace LinkdeckPwa::WebObjects::Config
