#pragma once

// The connection state of the hands-free phone line, as the hands-free device reports it.
// Values 1 and 7 are unused and must stay so: script and the call window compare numbers.

#include <cstdint>
#include <string_view>

namespace DadAV {

enum class PhoneConnectionState : std::int32_t {
    DISCONNECTED = 0,
    CANNOT_FIND_PHONE = 2,
    LINE_ACCESS_DENIED = 3,
    DIAL_ACCESS_DENIED = 4,
    READY = 5,
    FAILED_TO_CONNECT = 6,
    BWV_DRIVERS = 8,
    BT_PHONE_OFF = 9,
};

// The value's name, for log lines; "UNKNOWN" for a value outside the list.
[[nodiscard]] std::string_view ToString(PhoneConnectionState state) noexcept;

}  // namespace DadAV
