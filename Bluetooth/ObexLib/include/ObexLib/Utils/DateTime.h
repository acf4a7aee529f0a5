#pragma once

// A civil date and time in 100-nanosecond ticks since 0001-01-01 00:00:00, with a kind that
// says whether the clock value is UTC, local time or unspecified. The time headers carry such
// values; no time-zone conversion ever happens on them. A plain value.

#include <cstdint>
#include <string>

#include "plat/Clock.h"

namespace ObexLib::Utils {

enum class DateTimeKind : std::int32_t {
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

class DateTime {
public:
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerDay = TicksPerSecond * 86'400;
    // 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;

    constexpr DateTime() noexcept = default;
    // Throws plat::ArgumentOutOfRangeException outside 0..MaxTicks.
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // Throws plat::ArgumentOutOfRangeException for a date or time that does not exist.
    DateTime(int year, int month, int day, int hour, int minute, int second,
             DateTimeKind kind = DateTimeKind::Unspecified);

    // The wall clock's time of `clock` as local civil time, kind Local.
    [[nodiscard]] static DateTime Now(const plat::IClock& clock);

    [[nodiscard]] std::int64_t Ticks() const noexcept { return ticks_; }
    [[nodiscard]] DateTimeKind Kind() const noexcept { return kind_; }
    [[nodiscard]] int Year() const noexcept;
    [[nodiscard]] int Month() const noexcept;
    [[nodiscard]] int Day() const noexcept;
    [[nodiscard]] int Hour() const noexcept;
    [[nodiscard]] int Minute() const noexcept;
    [[nodiscard]] int Second() const noexcept;

    // The same clock value `ticks` later (may be negative); throws out-of-range past the ends.
    [[nodiscard]] DateTime AddTicks(std::int64_t ticks) const;

    // "yyyy-MM-dd HH:mm:ss".
    [[nodiscard]] std::string ToString() const;

    // Equal clock values, whatever the kinds (as the base library compares them).
    friend bool operator==(const DateTime& a, const DateTime& b) noexcept {
        return a.ticks_ == b.ticks_;
    }

private:
    std::int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace ObexLib::Utils
