/*
 * Converts clock instants to and from ISO 8601 UTC text, Unix milliseconds and text laid out by a
 * strftime pattern. Conversions to a coarser unit round down, towards the past, so instants before
 * 1970 fall in the right second or millisecond. Parsing checks shape, calendar and range in that
 * order, since each step relies on the one before it. Bad input and unrepresentable instants leave
 * as exceptions.
 */
#include "plat/DateTime.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "plat/Exception.h"

namespace plat::DateTime {

namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::sys_days;
using std::chrono::sys_seconds;

constexpr std::string_view kIsoShape = "dddd-dd-ddTdd:dd:ddZ";

// Reads the decimal digits at [position, position + count); the shape check has made sure
// they are digits.
int Digits(std::string_view text, std::size_t position, std::size_t count) noexcept {
    int value = 0;
    for (std::size_t i = position; i < position + count; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// A 'd' in the shape stands for one ASCII digit and every other character must match exactly, so a
// lower-case 't', a fraction or an offset is refused. Month 13 still passes here; the parser
// rejects it later.
bool HasIsoShape(std::string_view text) noexcept {
    if (text.size() != kIsoShape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kIsoShape[i] == 'd' ? !digit : text[i] != kIsoShape[i]) return false;
    }
    return true;
}

[[noreturn]] void ThrowBadIso(std::string_view problem) {
    throw FormatException(
        "The text is not a UTC date and time of the form "
        "yyyy-MM-ddTHH:mm:ssZ: " +
        std::string(problem) + ".");
}

std::time_t ToTimeT(TimePoint instant) noexcept {
    return static_cast<std::time_t>(floor<seconds>(instant).time_since_epoch().count());
}

// strftime gives 0 both for an empty result and for a buffer that is too small; a trailing
// space makes every result non-empty so that 0 always means "grow the buffer".
std::string Format(const std::tm& fields, std::string_view pattern) {
    // strftime stops at the first NUL, which would cut off the guard space; a pattern that began
    // with one would give 0 at every size and the loop below would never end.
    if (pattern.find('\0') != std::string_view::npos) {
        throw ArgumentException("A date-time pattern cannot contain a NUL character.");
    }
    if (pattern.empty()) {
        return {};
    }
    const std::string guarded = std::string(pattern) + ' ';
    // The size is only a first guess: "%Y" plus the guard gives 64 + 4 * 3 = 76 bytes, and the
    // loop doubles it as needed.
    std::vector<char> buffer(64 + 4 * guarded.size());
    for (;;) {
        const std::size_t written =
            std::strftime(buffer.data(), buffer.size(), guarded.c_str(), &fields);
        if (written > 0) {
            // The count leaves out the terminating NUL but includes the guard space, so one is
            // taken off: "07 " counts 3 and returns "07".
            return std::string(buffer.data(), written - 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string ToIso8601Utc(TimePoint instant) {
    const auto whole = floor<seconds>(instant);
    // Rounding down keeps the time of day between 0 and 86399 seconds. One millisecond before 1970
    // becomes second -1 and day -1, which prints as 1969-12-31T23:59:59Z.
    const auto day = floor<days>(whole);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{whole - day};
    std::array<char, 32> text{};
    const int length = std::snprintf(
        text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02lldZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<long long>(time.seconds().count()));
    return std::string(text.data(), static_cast<std::size_t>(length));
}

TimePoint ParseIso8601Utc(std::string_view text) {
    if (!HasIsoShape(text)) {
        ThrowBadIso("wrong shape");
    }
    const std::chrono::year_month_day date{
        std::chrono::year{Digits(text, 0, 4)},
        std::chrono::month{static_cast<unsigned>(Digits(text, 5, 2))},
        std::chrono::day{static_cast<unsigned>(Digits(text, 8, 2))}};
    // Digits alone do not make a date: 2023-02-29 has the right shape and stops here, while
    // 2024-02-29 goes on.
    if (!date.ok()) {
        ThrowBadIso("no such date");
    }
    const int hour = Digits(text, 11, 2);
    const int minute = Digits(text, 14, 2);
    const int second = Digits(text, 17, 2);
    // A leap second written as :60 is refused too, as is hour 24.
    if (hour > 23 || minute > 59 || second > 59) {
        ThrowBadIso("no such time of day");
    }
    // Seconds have a 64-bit count, so any four-digit year fits before the range check below.
    const sys_seconds whole =
        sys_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} + seconds{second};
    // The limits are rounded inwards to whole seconds, so the cast below to the clock's own unit
    // cannot overflow.
    if (whole < std::chrono::ceil<seconds>(TimePoint::min()) ||
        whole > floor<seconds>(TimePoint::max())) {
        ThrowBadIso("outside the range of the clock");
    }
    return std::chrono::time_point_cast<TimePoint::duration>(whole);
}

std::int64_t ToUnixMilliseconds(TimePoint instant) noexcept {
    return floor<milliseconds>(instant).time_since_epoch().count();
}

TimePoint FromUnixMilliseconds(std::int64_t milliseconds_since_epoch) {
    // The limits are rounded inwards to whole milliseconds and checked before the cast, because
    // scaling a large count to a finer clock unit could overflow.
    constexpr auto kMin = std::chrono::ceil<milliseconds>(TimePoint::duration::min()).count();
    constexpr auto kMax = floor<milliseconds>(TimePoint::duration::max()).count();
    if (milliseconds_since_epoch < kMin || milliseconds_since_epoch > kMax) {
        throw ArgumentOutOfRangeException("The instant " +
                                          std::to_string(milliseconds_since_epoch) +
                                          " ms from 1970 is outside the range of the clock.");
    }
    return TimePoint{
        std::chrono::duration_cast<TimePoint::duration>(milliseconds{milliseconds_since_epoch})};
}

std::string FormatLocal(TimePoint instant, std::string_view pattern) {
    const std::time_t time = ToTimeT(instant);
    std::tm fields{};
    // The _r form fills the caller's struct instead of a shared one, so concurrent calls do not
    // overwrite each other's fields.
    if (localtime_r(&time, &fields) == nullptr) {
        throw ArgumentOutOfRangeException("The instant cannot be converted to local time.");
    }
    return Format(fields, pattern);
}

std::string FormatUtc(TimePoint instant, std::string_view pattern) {
    const std::time_t time = ToTimeT(instant);
    std::tm fields{};
    if (gmtime_r(&time, &fields) == nullptr) {
        throw ArgumentOutOfRangeException("The instant cannot be converted to UTC fields.");
    }
    return Format(fields, pattern);
}

}  // namespace plat::DateTime
