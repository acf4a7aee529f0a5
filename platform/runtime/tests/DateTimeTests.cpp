/*
 * Checks conversion between time points and ISO 8601 text, Unix milliseconds and strftime-style
 * patterns. Most cases sit where such code tends to slip: instants before 1970, which must round
 * towards the past, leap days, and both ends of the clock's range. Local formatting needs a known
 * zone, so a fixture changes the process environment around its test and puts it back.
 */
#include "plat/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "plat/Exception.h"

namespace plat {
namespace {

using namespace std::string_literals;
using DateTime::TimePoint;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TimePoint AtMilliseconds(std::int64_t ms) {
    return TimePoint{milliseconds{ms}};
}

TEST(DateTimeTest, FixedInstantsInIso8601) {
    const struct {
        std::int64_t ms;
        std::string_view text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {999, "1970-01-01T00:00:00Z"},
        {-1, "1969-12-31T23:59:59Z"},
        {-1000, "1969-12-31T23:59:59Z"},
        {-1001, "1969-12-31T23:59:58Z"},
        {-86'400'000, "1969-12-31T00:00:00Z"},
        {951'868'799'000, "2000-02-29T23:59:59Z"},
        {1'709'209'496'789, "2024-02-29T12:24:56Z"},
        {-2'203'891'200'000, "1900-03-01T00:00:00Z"},
        {4'102'444'799'000, "2099-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTime::ToIso8601Utc(AtMilliseconds(c.ms)), c.text) << c.ms;
        // Rounds down to a whole second for negative values too, as % keeps the sign of its left
        // side. For -1: the remainder -1 becomes 999, and -1 - 999 = -1000, which is 23:59:59. For
        // -1000 the remainder is 0 and the value stays.
        const std::int64_t whole_seconds_ms = c.ms - ((c.ms % 1000) + 1000) % 1000;
        EXPECT_EQ(DateTime::ParseIso8601Utc(c.text), AtMilliseconds(whole_seconds_ms)) << c.text;
    }
}

TEST(DateTimeTest, WholeSecondsAtTheClocksLimitsRoundTripAndBeyondIsRejected) {
    using std::chrono::seconds;
    // Rounding goes inwards at each end, up for the earliest and down for the latest, so both
    // instants stay within the clock's range.
    const TimePoint earliest = std::chrono::ceil<seconds>(TimePoint::min());
    const TimePoint latest = std::chrono::floor<seconds>(TimePoint::max());
    for (const TimePoint instant : {earliest, latest}) {
        EXPECT_EQ(DateTime::ParseIso8601Utc(DateTime::ToIso8601Utc(instant)), instant);
    }
    // The clock's very first instant is written as the second that contains it, which starts
    // before the clock's range.
    EXPECT_THROW((void)DateTime::ParseIso8601Utc(DateTime::ToIso8601Utc(TimePoint::min())),
                 FormatException);
}

TEST(DateTimeTest, RejectsTextOfAnyOtherForm) {
    // Covers wrong separators, case, padding, digits, fields and calendar days; 1900 is no leap
    // year because it divides by 100 but not by 400. The s suffix keeps the embedded NUL, which a
    // plain literal would end at. The last two are well formed, but their years lie outside a
    // 64-bit nanosecond clock, which spans roughly 1677 to 2262.
    const std::string rejected[] = {
        "",
        "1970-01-01T00:00:00",
        "1970-01-01T00:00:00z",
        "1970-01-01t00:00:00Z",
        "1970-01-01 00:00:00Z",
        "1970-01-01T00:00:00.000Z",
        "1970-01-01T00:00:00+00:00",
        " 1970-01-01T00:00:00Z",
        "1970-01-01T00:00:00Z ",
        "1970-1-01T00:00:00Z",
        "+970-01-01T00:00:00Z",
        "197a-01-01T00:00:00Z",
        "1970-01-01T00:00:00Z\0"s,
        "1970-00-01T00:00:00Z",
        "1970-13-01T00:00:00Z",
        "1970-01-00T00:00:00Z",
        "1970-04-31T00:00:00Z",
        "2023-02-29T00:00:00Z",
        "1900-02-29T00:00:00Z",
        "1970-01-01T24:00:00Z",
        "1970-01-01T00:60:00Z",
        "1970-01-01T00:00:60Z",
        "0000-01-01T00:00:00Z",
        "9999-12-31T23:59:59Z",
    };
    for (const std::string& text : rejected) {
        EXPECT_THROW((void)DateTime::ParseIso8601Utc(text), FormatException) << text;
    }
}

TEST(DateTimeTest, UnixMillisecondsRoundToThePastAndRoundTrip) {
    // One nanosecond before the epoch belongs to millisecond -1; plain integer division would give
    // 0. After the epoch, 1,999,999 ns is still millisecond 1.
    EXPECT_EQ(DateTime::ToUnixMilliseconds(TimePoint{nanoseconds{-1}}), -1);
    EXPECT_EQ(DateTime::ToUnixMilliseconds(TimePoint{nanoseconds{1'999'999}}), 1);
    for (const std::int64_t ms :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1'709'209'496'789},
          std::int64_t{-2'203'891'200'001}}) {
        EXPECT_EQ(DateTime::ToUnixMilliseconds(DateTime::FromUnixMilliseconds(ms)), ms);
    }
    const std::int64_t max_ms = DateTime::ToUnixMilliseconds(TimePoint::max());
    // Rounding down takes the minimum to a millisecond that starts before the clock's range, so
    // the first one that converts back is one later. The maximum rounds down to a value inside the
    // range and needs no correction.
    const std::int64_t min_ms = DateTime::ToUnixMilliseconds(TimePoint::min()) + 1;
    EXPECT_EQ(DateTime::ToUnixMilliseconds(DateTime::FromUnixMilliseconds(max_ms)), max_ms);
    EXPECT_EQ(DateTime::ToUnixMilliseconds(DateTime::FromUnixMilliseconds(min_ms)), min_ms);
    // The direct neighbours of the limits check the exact bounds; the integer extremes would
    // overflow if they were scaled to nanoseconds before the range check.
    for (const std::int64_t ms : {max_ms + 1, min_ms - 1, std::numeric_limits<std::int64_t>::max(),
                                  std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_THROW((void)DateTime::FromUnixMilliseconds(ms), ArgumentOutOfRangeException) << ms;
    }
}

TEST(DateTimeTest, FormatUtcFollowsThePattern) {
    const TimePoint leap_day = AtMilliseconds(1'709'209'496'789);
    EXPECT_EQ(DateTime::FormatUtc(leap_day, "%Y-%m-%d %H:%M:%S"), "2024-02-29 12:24:56");
    // February 29 is day 31 + 29 = 60, padded to three digits.
    EXPECT_EQ(DateTime::FormatUtc(leap_day, "day %j of %Y"), "day 060 of 2024");
    EXPECT_EQ(DateTime::FormatUtc(AtMilliseconds(-1), "%Y%m%dT%H%M%S"), "19691231T235959");
    EXPECT_EQ(DateTime::FormatUtc(leap_day, ""), "");
    EXPECT_EQ(DateTime::FormatUtc(leap_day, "100%%"), "100%");
    // The s suffix keeps the NUL inside the pattern. It must be refused and not cut the pattern
    // short after %Y.
    EXPECT_THROW((void)DateTime::FormatUtc(leap_day, "%Y\0%m"s), ArgumentException);

    std::string long_pattern;
    std::string long_expected;
    // Each round adds 11 characters of output, 5,500 in total, so the result has to grow with the
    // pattern and cannot rely on a small fixed buffer.
    for (int i = 0; i < 500; ++i) {
        long_pattern += "%Y-%m-%d ";
        long_expected += "2024-02-29 ";
    }
    EXPECT_EQ(DateTime::FormatUtc(leap_day, long_pattern), long_expected);
}

// Sets TZ for one test and restores it, so the local-time conversion has a known zone.
class LocalTimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string at once, since the pointer from getenv may become invalid when
        // setenv changes the variable.
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        // POSIX zone strings count hours west of UTC as positive, hence the minus sign for an
        // eastern zone.
        ASSERT_EQ(setenv("TZ", "XST-05:30", 1), 0);  // 5 h 30 min east of UTC
        // Makes the C library read TZ again; TearDown does the same after restoring it, or later
        // tests could keep this zone.
        tzset();
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty means that TZ was not set at all, which is restored by unsetting it and differs from
    // an empty value.
    std::optional<std::string> saved_;
};

TEST_F(LocalTimeZone, FormatLocalUsesTheLocalZone) {
    EXPECT_EQ(DateTime::FormatLocal(AtMilliseconds(0), "%Y-%m-%d %H:%M:%S %Z"),
              "1970-01-01 05:30:00 XST");
    // 5 h 30 min is 19,800,000 ms, so this instant is one millisecond before local midnight and
    // must round down to the previous day.
    EXPECT_EQ(DateTime::FormatLocal(AtMilliseconds(-19'800'001), "%Y-%m-%d %H:%M:%S"),
              "1969-12-31 23:59:59");
    EXPECT_EQ(DateTime::FormatUtc(AtMilliseconds(0), "%H:%M"), "00:00");
}

}  // namespace
}  // namespace plat
