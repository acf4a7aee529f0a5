#pragma once

// The web interface's date forms, and the conversions between local and universal time that
// they rest on.
//
// A "local date-time" is a kernel time point whose UTC calendar fields are the local wall
// time (the way OBEX and message times arrive: fields without a zone). Turning one into an
// instant treats it as local time in the process's zone (TZ, else the system's); an hour
// that a summer-time change skips or repeats is resolved as mktime resolves it.

#include <cstdint>
#include <string>

#include "plat/Clock.h"
#include "plat/DateTime.h"

namespace Brindlewave::Utils {

class DateTimeExtensions {
public:
    DateTimeExtensions() = delete;

    using TimePoint = plat::DateTime::TimePoint;

    // 1970-01-01 00:00:00 UTC.
    static constexpr TimePoint START_TIME{};

    // The local date-time converted to UTC, as "yyyy-MM-ddTHH:mm:ssZ".
    [[nodiscard]] static std::string ToISOTime(TimePoint localTime);
    // Milliseconds from START_TIME to the local date-time converted to UTC, the fraction
    // truncated toward zero.
    [[nodiscard]] static std::int64_t ToJSTime(TimePoint localTime);

    // The instant a local date-time stands for.
    [[nodiscard]] static TimePoint LocalToUtc(TimePoint localTime);
    // The local date-time of an instant.
    [[nodiscard]] static TimePoint UtcToLocal(TimePoint instant);
    // The clock's wall time as a local date-time.
    [[nodiscard]] static TimePoint LocalNow(const plat::IClock& clock);
};

}  // namespace Brindlewave::Utils
