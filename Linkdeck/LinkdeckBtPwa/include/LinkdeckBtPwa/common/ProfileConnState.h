#pragma once

// The connection states and shared constants of the Bluetooth web objects. The numbers reach
// script, so they are fixed.

#include <cstdint>

namespace LinkdeckBtPwa::common {

enum class ProfileConnState : std::int32_t { Disconnected = 0, Connected = 1, Blocked = 2 };

struct CommonDefs {
    // Milliseconds after which a Connect whose peer id gives no Bluetooth address reports
    // Disconnected.
    static constexpr std::int32_t BtMacResolveFailureInterval = 5000;
};

}  // namespace LinkdeckBtPwa::common
