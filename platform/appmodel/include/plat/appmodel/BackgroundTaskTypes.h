#pragma once

// The background-task enumerations, with the platform's public values and names.

#include <cstdint>
#include <string>

namespace plat::appmodel {

// What the platform answers when the app asks to run in the background.
enum class BackgroundAccessStatus : std::int32_t {
    Unspecified = 0,
    AllowedWithAlwaysOnRealTimeConnectivity = 1,
    AllowedMayUseActiveRealTimeConnectivity = 2,
    Denied = 3,
    AlwaysAllowed = 4,
    AllowedSubjectToSystemPolicy = 5,
    DeniedBySystemPolicy = 6,
    DeniedByUser = 7,
};

// The system events a task can be triggered by (the ones this system uses, by value).
enum class SystemTriggerType : std::int32_t {
    Invalid = 0,
    InternetAvailable = 6,
    SessionConnected = 7,
};

// Why the platform cancels a running task instance.
enum class BackgroundTaskCancellationReason : std::int32_t {
    Abort = 0,
    Terminating = 1,
    LoggingOff = 2,
    ServicingUpdate = 3,
    IdleTask = 4,
    Uninstall = 5,
    ConditionLoss = 6,
    SystemPolicy = 7,
    QuietHoursEntered = 8,
    ExecutionTimeExceeded = 9,
    ResourceRevocation = 10,
    EnergySaver = 11,
};

// What firing an application trigger led to.
enum class ApplicationTriggerResult : std::int32_t {
    Allowed = 0,
    CurrentlyRunning = 1,
    DisabledByPolicy = 2,
    UnknownError = 3,
};

// The enumerator's name ("DeniedByUser", "Abort", ...); a value outside the enumeration gives
// its number.
[[nodiscard]] std::string ToString(BackgroundAccessStatus status);
[[nodiscard]] std::string ToString(SystemTriggerType type);
[[nodiscard]] std::string ToString(BackgroundTaskCancellationReason reason);
[[nodiscard]] std::string ToString(ApplicationTriggerResult result);

}  // namespace plat::appmodel
