#pragma once

#include "plat/DateTime.h"

namespace Brindlewave::Os {

class OsUtils {
public:
    OsUtils() = delete;

    // The earliest date-time the kernel's time points hold; the boot time of a host that
    // cannot tell how long it has been up.
    static constexpr plat::DateTime::TimePoint kMinDateTime = plat::DateTime::TimePoint::min();

    // When the system started, as a local date-time: the local time now less the time since
    // boot, computed once and kept.
    [[nodiscard]] static plat::DateTime::TimePoint GetBootTime();
    // The same computation, uncached.
    [[nodiscard]] static plat::DateTime::TimePoint ComputeBootTime();
};

}  // namespace Brindlewave::Os
