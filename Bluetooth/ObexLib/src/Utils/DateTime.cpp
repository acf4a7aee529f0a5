/*
 * Represents a date and time as a tick count from 0001-01-01 plus a kind, and converts between
 * ticks and calendar fields. The constructors check their ranges, and DaysFromCivil turns a date
 * into a day number. Year, Month and Day go back through CivilFromDays, while the time-of-day
 * getters use remainders of the tick count. Now builds the whole second from local time and adds
 * the fraction as ticks.
 */
#include "ObexLib/Utils/DateTime.h"

#include <ctime>

#include <fmt/format.h>

#include "plat/Exception.h"

namespace ObexLib::Utils {
namespace {

// Days from 0001-01-01 to the given proleptic Gregorian date (H. Hinnant's algorithm).
[[nodiscard]] std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) noexcept {
    // Years are counted from March here, which puts the leap day at the end; January and February
    // belong to the year before. For 2024-03-01, era is 5, yoe 24, doy 0 and doe 8766, giving
    // 19783 days since 1970 and a result of 738945.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t unix_days = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    return unix_days + 719162;  // 0001-01-01 is 719162 days before 1970-01-01
}

struct Civil {
    int year;
    unsigned month;
    unsigned day;
};

// Inverse of DaysFromCivil. Day 0 gives z 306, doe 306, yoe 0 and mp 10, which is January 1st of
// year 1 after the March-based year is moved on by one.
[[nodiscard]] Civil CivilFromDays(std::int64_t days) noexcept {
    const std::int64_t z = days - 719162 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const auto y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
    return {y, m, d};
}

[[nodiscard]] bool IsLeap(int year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

[[nodiscard]] int DaysInMonth(int year, int month) noexcept {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

}  // namespace

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {
    if (ticks < 0 || ticks > MaxTicks) {
        throw plat::ArgumentOutOfRangeException(
            "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    }
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second,
                   DateTimeKind kind)
    : kind_(kind) {
    // The order matters: DaysInMonth indexes a table by month, so the month must pass its test
    // before the day is checked.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        throw plat::ArgumentOutOfRangeException(
            "Year, Month, and Day parameters describe an un-representable DateTime.");
    }
    const auto days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    ticks_ = days * TicksPerDay + (hour * 3600LL + minute * 60LL + second) * TicksPerSecond;
}

DateTime DateTime::Now(const plat::IClock& clock) {
    const auto wall = clock.WallNow();
    const auto since_epoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count();
    auto seconds = static_cast<std::time_t>(since_epoch / 1'000'000'000);
    auto nanos = since_epoch % 1'000'000'000;
    // Division truncates toward zero, so a time before the epoch leaves a negative remainder: -1
    // ns becomes second -1 with 999999999 ns.
    if (nanos < 0) {
        nanos += 1'000'000'000;
        --seconds;
    }
    std::tm local{};
    localtime_r(&seconds, &local);
    const DateTime whole(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec, DateTimeKind::Local);
    return DateTime(whole.Ticks() + nanos / 100, DateTimeKind::Local);
}

int DateTime::Year() const noexcept {
    return CivilFromDays(ticks_ / TicksPerDay).year;
}
int DateTime::Month() const noexcept {
    return static_cast<int>(CivilFromDays(ticks_ / TicksPerDay).month);
}
int DateTime::Day() const noexcept {
    return static_cast<int>(CivilFromDays(ticks_ / TicksPerDay).day);
}
int DateTime::Hour() const noexcept {
    return static_cast<int>(ticks_ % TicksPerDay / (3600 * TicksPerSecond));
}
int DateTime::Minute() const noexcept {
    return static_cast<int>(ticks_ % (3600 * TicksPerSecond) / (60 * TicksPerSecond));
}
int DateTime::Second() const noexcept {
    return static_cast<int>(ticks_ % (60 * TicksPerSecond) / TicksPerSecond);
}

DateTime DateTime::AddTicks(std::int64_t ticks) const {
    // Compares against the room left before adding, so a large positive step is rejected without
    // overflowing the sum. The result keeps the kind.
    if ((ticks > 0 && ticks_ > MaxTicks - ticks) || (ticks < 0 && ticks_ < -ticks)) {
        throw plat::ArgumentOutOfRangeException(
            "The added or subtracted value results in an un-representable DateTime.");
    }
    return DateTime(ticks_ + ticks, kind_);
}

// The fraction of a second and the kind are left out.
std::string DateTime::ToString() const {
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", Year(), Month(), Day(), Hour(),
                       Minute(), Second());
}

}  // namespace ObexLib::Utils
