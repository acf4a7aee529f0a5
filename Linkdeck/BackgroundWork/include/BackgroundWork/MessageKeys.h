#pragma once

// Keys of the value sets that cross between the window process and the background worker.

#include <string_view>

namespace BackgroundWork::MessageKeys {

// Teardown: the window process sends a set holding "die" (its value is not inspected); once
// torn down, the worker answers {"die": "ok"}.
inline constexpr std::string_view kDie = "die";
inline constexpr std::string_view kDieDone = "ok";

// Background script session: "__type" (Int32, LinkdeckPwa::BackgroundMessageType) selects the
// handler; "notification" carries a pushed notification's JSON, "activationData" a toast's.
inline constexpr std::string_view kType = "__type";
inline constexpr std::string_view kNotification = "notification";
inline constexpr std::string_view kActivationData = "activationData";

}  // namespace BackgroundWork::MessageKeys
