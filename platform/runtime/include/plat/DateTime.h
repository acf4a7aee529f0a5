#pragma once

// Conversions between instants (`std::chrono::system_clock::time_point`) and their text and
// number forms. Every function is safe to call from any thread at once.
//
// Instants are kept to the clock's precision; the text forms show whole seconds, taken by
// rounding toward the past (the instant 0.9 s before 1970 is written as 1969-12-31T23:59:59Z).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::DateTime {

using TimePoint = std::chrono::system_clock::time_point;

// The instant in UTC as "yyyy-MM-ddTHH:mm:ssZ", e.g. "2024-02-29T12:24:56Z".
[[nodiscard]] std::string ToIso8601Utc(TimePoint instant);

// Parses exactly the form ToIso8601Utc writes: four-digit year, two-digit month, day, hour
// (00-23), minute and second (00-59), the capital letters T and Z, nothing else (no fraction,
// no offset, no leap second). Throws FormatException for any other text, for a date that does
// not exist (2023-02-29) and for an instant the clock cannot represent.
[[nodiscard]] TimePoint ParseIso8601Utc(std::string_view text);

// Milliseconds since 1970-01-01T00:00:00Z, rounded toward the past (-1 ns gives -1).
[[nodiscard]] std::int64_t ToUnixMilliseconds(TimePoint instant) noexcept;

// The instant `milliseconds` after (or, negative, before) 1970-01-01T00:00:00Z. Throws
// ArgumentOutOfRangeException when the clock cannot represent it (beyond roughly 292 years
// either side of 1970 with a nanosecond clock).
[[nodiscard]] TimePoint FromUnixMilliseconds(std::int64_t milliseconds);

// The instant in the process's local time zone (TZ, else the system's) or in UTC, written with
// a strftime pattern ("%Y-%m-%d %H:%M:%S", "%H:%M", ...) in the C library's current locale.
// Conversions that are not strftime's are undefined, as they are for strftime. An empty pattern
// gives the empty text. Throws ArgumentException when the pattern contains a NUL character.
[[nodiscard]] std::string FormatLocal(TimePoint instant, std::string_view pattern);
[[nodiscard]] std::string FormatUtc(TimePoint instant, std::string_view pattern);

}  // namespace plat::DateTime
