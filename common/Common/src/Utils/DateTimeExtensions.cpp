#include "Common/Utils/DateTimeExtensions.h"

#include <ctime>
#include <optional>

namespace Brindlewave::Utils {
namespace {

using std::chrono::duration_cast;
using std::chrono::floor;
using std::chrono::seconds;

// Seconds east of UTC in the PC's zone at `instant`; none when the C library cannot tell.
std::optional<long> OffsetAt(std::time_t instant) {
    std::tm fields{};
    if (::localtime_r(&instant, &fields) == nullptr) {
        return std::nullopt;
    }
    return fields.tm_gmtoff;
}

// The instant of a local time given as seconds of the local calendar since 1970-01-01, when
// no change of the zone's offset lies within a day of it, so the answer is unambiguous; none
// otherwise. Only localtime_r is used: mktime asks the C library to look for a changed zone
// file on every call, a file-system round trip per conversion.
std::optional<std::time_t> InstantAwayFromOffsetChanges(std::time_t localSeconds) {
    constexpr std::time_t DAY = 24 * 60 * 60;
    const auto guessOffset = OffsetAt(localSeconds);
    if (!guessOffset) {
        return std::nullopt;
    }
    const auto offset = OffsetAt(localSeconds - *guessOffset);
    if (!offset) {
        return std::nullopt;
    }
    const std::time_t instant = localSeconds - *offset;
    if (OffsetAt(instant) != offset || OffsetAt(instant - DAY) != offset ||
        OffsetAt(instant + DAY) != offset) {
        return std::nullopt;
    }
    return instant;
}

}  // namespace

DateTimeExtensions::TimePoint DateTimeExtensions::LocalToUtc(TimePoint localTime) {
    const auto wholeSeconds = floor<seconds>(localTime);
    const auto fraction = localTime - wholeSeconds;
    const std::chrono::sys_days day = floor<std::chrono::days>(wholeSeconds);
    if (const auto instant = InstantAwayFromOffsetChanges(
            static_cast<std::time_t>(wholeSeconds.time_since_epoch().count()))) {
        return std::chrono::system_clock::from_time_t(*instant) +
               duration_cast<TimePoint::duration>(fraction);
    }
    // Near a change of offset (a gap or a repeated hour) the C library's rules decide.
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss clock(wholeSeconds - day);
    std::tm fields{};
    fields.tm_year = static_cast<int>(date.year()) - 1900;
    fields.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    fields.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    fields.tm_hour = static_cast<int>(clock.hours().count());
    fields.tm_min = static_cast<int>(clock.minutes().count());
    fields.tm_sec = static_cast<int>(clock.seconds().count());
    fields.tm_isdst = -1;
    const std::time_t instant = std::mktime(&fields);
    return std::chrono::system_clock::from_time_t(instant) +
           duration_cast<TimePoint::duration>(fraction);
}

DateTimeExtensions::TimePoint DateTimeExtensions::UtcToLocal(TimePoint instant) {
    const auto wholeSeconds = floor<seconds>(instant);
    const std::time_t time = std::chrono::system_clock::to_time_t(wholeSeconds);
    std::tm fields{};
    if (::localtime_r(&time, &fields) == nullptr) {
        return instant;
    }
    return instant + seconds(fields.tm_gmtoff);
}

DateTimeExtensions::TimePoint DateTimeExtensions::LocalNow(const plat::IClock& clock) {
    return UtcToLocal(clock.WallNow());
}

std::string DateTimeExtensions::ToISOTime(TimePoint localTime) {
    return plat::DateTime::ToIso8601Utc(LocalToUtc(localTime));
}

std::int64_t DateTimeExtensions::ToJSTime(TimePoint localTime) {
    return duration_cast<std::chrono::milliseconds>(LocalToUtc(localTime) - START_TIME).count();
}

}  // namespace Brindlewave::Utils
