#pragma once

// Facts of the PC's own Bluetooth adapter, for the web objects that tell script about it.

#include <cstdint>
#include <optional>

#include "plat/Task.h"

namespace LinkdeckBtPwa::common {

class BtUtils {
public:
    BtUtils() = delete;

    // The default adapter's 48-bit address, read on the Bluetooth thread; none without an
    // adapter. A failing platform query fails the task.
    [[nodiscard]] static plat::Task<std::optional<std::uint64_t>> GetLocalBtAddress();
};

}  // namespace LinkdeckBtPwa::common
