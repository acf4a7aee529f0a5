/*
 * Gives the enumerator names of four background-task enums as text. Each ToString overload holds
 * its own constant table of value and name pairs and hands it to NameOf, which does the lookup and
 * falls back to the number. No state changes between calls, so several threads can call them at
 * once.
 */
#include "plat/appmodel/BackgroundTaskTypes.h"

#include <array>
#include <string_view>
#include <utility>

namespace plat::appmodel {
namespace {

// Scans the table from the front and returns the first match, so with a duplicated value the
// earlier row wins. N is deduced, which lets tables of different lengths share this one function.
template <typename Enum, std::size_t N>
std::string NameOf(Enum value, const std::array<std::pair<Enum, std::string_view>, N>& names) {
    for (const auto& [known, name] : names) {
        if (known == value) {
            return std::string(name);
        }
    }
    // A value without a row still gives text: 42 cast into the enum comes back as the digits 42.
    return std::to_string(static_cast<std::int32_t>(value));
}

}  // namespace

std::string ToString(BackgroundAccessStatus status) {
    using S = BackgroundAccessStatus;
    // The 8 has to equal the number of rows: more rows do not compile, and fewer leave
    // value-initialized pairs at the end, which would give an otherwise unlisted value 0 an empty
    // name.
    static constexpr std::array<std::pair<S, std::string_view>, 8> kNames{{
        {S::Unspecified, "Unspecified"},
        {S::AllowedWithAlwaysOnRealTimeConnectivity, "AllowedWithAlwaysOnRealTimeConnectivity"},
        {S::AllowedMayUseActiveRealTimeConnectivity, "AllowedMayUseActiveRealTimeConnectivity"},
        {S::Denied, "Denied"},
        {S::AlwaysAllowed, "AlwaysAllowed"},
        {S::AllowedSubjectToSystemPolicy, "AllowedSubjectToSystemPolicy"},
        {S::DeniedBySystemPolicy, "DeniedBySystemPolicy"},
        {S::DeniedByUser, "DeniedByUser"},
    }};
    return NameOf(status, kNames);
}

std::string ToString(SystemTriggerType type) {
    using T = SystemTriggerType;
    static constexpr std::array<std::pair<T, std::string_view>, 3> kNames{{
        {T::Invalid, "Invalid"},
        {T::InternetAvailable, "InternetAvailable"},
        {T::SessionConnected, "SessionConnected"},
    }};
    return NameOf(type, kNames);
}

std::string ToString(BackgroundTaskCancellationReason reason) {
    using R = BackgroundTaskCancellationReason;
    static constexpr std::array<std::pair<R, std::string_view>, 12> kNames{{
        {R::Abort, "Abort"},
        {R::Terminating, "Terminating"},
        {R::LoggingOff, "LoggingOff"},
        {R::ServicingUpdate, "ServicingUpdate"},
        {R::IdleTask, "IdleTask"},
        {R::Uninstall, "Uninstall"},
        {R::ConditionLoss, "ConditionLoss"},
        {R::SystemPolicy, "SystemPolicy"},
        {R::QuietHoursEntered, "QuietHoursEntered"},
        {R::ExecutionTimeExceeded, "ExecutionTimeExceeded"},
        {R::ResourceRevocation, "ResourceRevocation"},
        {R::EnergySaver, "EnergySaver"},
    }};
    return NameOf(reason, kNames);
}

std::string ToString(ApplicationTriggerResult result) {
    using R = ApplicationTriggerResult;
    static constexpr std::array<std::pair<R, std::string_view>, 4> kNames{{
        {R::Allowed, "Allowed"},
        {R::CurrentlyRunning, "CurrentlyRunning"},
        {R::DisabledByPolicy, "DisabledByPolicy"},
        {R::UnknownError, "UnknownError"},
    }};
    return NameOf(result, kNames);
}

}  // namespace plat::appmodel
