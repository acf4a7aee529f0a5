#include "plat/phoneline/PhoneLineTypes.h"

#include <array>
#include <cstddef>

namespace plat::phoneline {
namespace {

template <std::size_t N, typename E>
std::string_view Name(const std::array<std::string_view, N>& names, E value) noexcept {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : std::string_view("?");
}

}  // namespace

std::string_view ToString(PhoneCallStatus value) noexcept {
    static constexpr std::array<std::string_view, 6> names{"Lost",    "Incoming", "Dialing",
                                                           "Talking", "Held",     "Ended"};
    return Name(names, value);
}
std::string_view ToString(PhoneCallDirection value) noexcept {
    static constexpr std::array<std::string_view, 3> names{"Unknown", "Incoming", "Outgoing"};
    return Name(names, value);
}
std::string_view ToString(PhoneCallAudioDevice value) noexcept {
    static constexpr std::array<std::string_view, 3> names{"Unknown", "LocalDevice",
                                                           "RemoteDevice"};
    return Name(names, value);
}
std::string_view ToString(PhoneLineTransport value) noexcept {
    static constexpr std::array<std::string_view, 3> names{"Cellular", "VoipApp", "Bluetooth"};
    return Name(names, value);
}
std::string_view ToString(PhoneCallOperationStatus value) noexcept {
    static constexpr std::array<std::string_view, 5> names{
        "Succeeded", "OtherFailure", "TimedOut", "ConnectionLost", "InvalidCallState"};
    return Name(names, value);
}
std::string_view ToString(PhoneLineOperationStatus value) noexcept {
    // The same numbers and names as a call operation's.
    return ToString(static_cast<PhoneCallOperationStatus>(value));
}
std::string_view ToString(PhoneLineWatcherStatus value) noexcept {
    static constexpr std::array<std::string_view, 4> names{"Created", "Started",
                                                           "EnumerationCompleted", "Stopped"};
    return Name(names, value);
}
std::string_view ToString(AppCapabilityAccessStatus value) noexcept {
    static constexpr std::array<std::string_view, 5> names{
        "DeniedBySystem", "NotDeclaredByApp", "DeniedByUser", "UserPromptRequired", "Allowed"};
    return Name(names, value);
}

}  // namespace plat::phoneline
