#pragma once

// What the platform's call manager says of all calls together; script and the call window
// compare the numbers.

#include <cstdint>
#include <string_view>

namespace DadAV {

enum class PhoneCallState : std::int32_t {
    IDLE = 0,
    ACTIVE = 1,
    INCOMING = 2,
};

// The value's name, for log lines; "UNKNOWN" for a value outside the list.
[[nodiscard]] std::string_view ToString(PhoneCallState state) noexcept;

}  // namespace DadAV
