#pragma once

// The product features the page and the native side switch on and off. The enumerator names
// form settings keys: never rename one.

#include <array>
#include <cstdint>
#include <string_view>

namespace LinkdeckPwa {

enum class Feature : std::int32_t {
    ShareFeed = 0,
    Sms = 1,
    AppNotifications = 2,
    MediaTab = 3,
    Manageability = 4,
    BackgroundWorker = 5,
    Handsfree = 6,
    EncryptedLocalStorage = 7,
    UwpCache = 8,
    Hid = 9,
    DesktopProcess = 10,
    WelcomeToast = 11,
    CustomDownloadsFolder = 12,
    ChineseUrlRedirection = 13,
    ExternalAppServiceProvider = 14,
    Startup = 15,
    Popups = 16,
};

inline constexpr std::array<std::string_view, 17> kFeatureNames = {
    "ShareFeed",  "Sms",         "AppNotifications",      "MediaTab",
    "Manageability", "BackgroundWorker", "Handsfree",     "EncryptedLocalStorage",
    "UwpCache",   "Hid",         "DesktopProcess",        "WelcomeToast",
    "CustomDownloadsFolder", "ChineseUrlRedirection", "ExternalAppServiceProvider", "Startup",
    "Popups",
};

// The enumerator's name; a value outside the enumeration is written as its number's text by
// callers, so this returns "".
[[nodiscard]] constexpr std::string_view FeatureName(Feature feature) noexcept {
    const auto index = static_cast<std::size_t>(feature);
    return index < kFeatureNames.size() ? kFeatureNames[index] : std::string_view();
}

}  // namespace LinkdeckPwa
