/*
 * Checks the platform helpers whose results depend on the machine: the Windows version and release
 * name, boot time, and conversions between local time, UTC, ISO text and the compact Obex form.
 * Scoped objects replace the version, the OS information, the logger or the TZ variable and must
 * stay alive while the helper under test runs. Local times are plain time points whose fields
 * already read as local time, so the zone matters only where a helper converts. Expected values
 * come from tables, and ISO results are also read back by the date command.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "Common/Os/OsUtils.h"
#include "Common/Os/WindowsVersion.h"
#include "Common/SwigUtils/ObexTimeUtils.h"
#include "Common/Testing/RecordingLogger.h"
#include "Common/Utils/DateTimeExtensions.h"
#include "plat/appmodel/OsInfo.h"

namespace Brindlewave {
namespace {

using namespace std::chrono;
using Os::VersionName;
using Os::WindowsVersion;
using plat::appmodel::PackVersion;
using SwigUtils::ObexTimeUtils;
using Testing::ScopedRecordingLogger;
using Utils::DateTimeExtensions;

// The two flags are stated apart from the name because they do not follow from it: build 18800
// falls in a gap and is named Win11_23H2_OrNewer, yet both flags are false.
struct VersionCase {
    std::uint16_t major;
    std::uint16_t build;
    VersionName name;
    bool windows11;
    bool windows11Sv2;
};

class WindowsVersionTable : public ::testing::TestWithParam<VersionCase> {};

TEST_P(WindowsVersionTable, NamesTheReleaseByBuild) {
    const auto& param = GetParam();
    // The override must live until the end of the body, as each static read below looks at the
    // current version. The fourth part is 7 in each row so that the revision can be told from the
    // zero minor part.
    Os::ScopedWindowsVersion version(PackVersion(param.major, 0, param.build, 7));
    EXPECT_EQ(WindowsVersion::Build(), param.build);
    EXPECT_EQ(WindowsVersion::Revision(), 7u);
    EXPECT_EQ(WindowsVersion::Name(), param.name) << param.build;
    EXPECT_EQ(WindowsVersion::IsWindows11OrAbove(), param.windows11) << param.build;
    EXPECT_EQ(WindowsVersion::IsWindows11SV2OrAbove(), param.windows11Sv2) << param.build;
}

// Each row's bounds, the gaps between rows, and a major below 10.
INSTANTIATE_TEST_SUITE_P(
    Builds, WindowsVersionTable,
    ::testing::Values(VersionCase{10, 65535, VersionName::Win11_23H2_OrNewer, true, true},
                      VersionCase{10, 25000, VersionName::Win11_23H2_OrNewer, true, true},
                      VersionCase{10, 24999, VersionName::Win11_22H2, true, true},
                      VersionCase{10, 22621, VersionName::Win11_22H2, true, true},
                      VersionCase{10, 22400, VersionName::Win11_22H2, true, true},
                      VersionCase{10, 22399, VersionName::Win11_21H2, true, false},
                      VersionCase{10, 19500, VersionName::Win11_21H2, true, false},
                      VersionCase{10, 19499, VersionName::Win10_23H2_OrNewer, false, false},
                      VersionCase{10, 19046, VersionName::Win10_23H2_OrNewer, false, false},
                      VersionCase{10, 19045, VersionName::Win10_22H2, false, false},
                      VersionCase{10, 19044, VersionName::Win10_21H2, false, false},
                      VersionCase{10, 19043, VersionName::Win10_21H1, false, false},
                      VersionCase{10, 19042, VersionName::Win10_20H2, false, false},
                      VersionCase{10, 19041, VersionName::Win10_20H1, false, false},
                      VersionCase{10, 18801, VersionName::Win10_20H1, false, false},
                      VersionCase{10, 18800, VersionName::Win11_23H2_OrNewer, false, false},
                      VersionCase{10, 18364, VersionName::Win11_23H2_OrNewer, false, false},
                      VersionCase{10, 18363, VersionName::Win10_19H2, false, false},
                      VersionCase{10, 18362, VersionName::Win10_19H1, false, false},
                      VersionCase{10, 18200, VersionName::Win10_19H1, false, false},
                      VersionCase{10, 18199, VersionName::Win11_23H2_OrNewer, false, false},
                      VersionCase{9, 19045, VersionName::Win11_23H2_OrNewer, false, false}));

TEST(WindowsVersion, DecodesTheFullVersionAndLogsIt) {
    ScopedRecordingLogger log;
    // Decoding logs as a side effect, so the recorder has to be in place first.
    const auto info =
        Os::WindowsVersionInfo::FromDeviceFamilyVersion(PackVersion(10, 0, 19045, 2965));
    EXPECT_EQ(info.FullVersion, "10.0.19045.2965");
    EXPECT_EQ(info.Name, VersionName::Win10_22H2);
    ASSERT_EQ(log->Texts(),
              (std::vector<std::string>{".cctor() Windows version is 10.0.19045.2965"}));

    // With major 10 this build would be Win10_22H2; major 9 gives the fallback name instead. The
    // call logs two lines, the version and then the error.
    const auto old = Os::WindowsVersionInfo::FromDeviceFamilyVersion(PackVersion(9, 1, 19045, 0));
    EXPECT_EQ(old.Name, VersionName::Win11_23H2_OrNewer);
    const auto lines = log->Lines();
    // One line from the first decoding and two from the second. The assertion stops the test here
    // if there are fewer, since index 2 is read next.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].level, UiCommon::level_enum::err);
    EXPECT_EQ(lines[2].line, ".cctor() Major version is unexpectedly 9");
}

TEST(WindowsVersion, WithoutAnOverrideReadsTheHostsVersionOnce) {
    // The Linux host reports a fixed recent release.
    EXPECT_EQ(WindowsVersion::FullVersion(), "10.0.22631.0");
    // Build 22631 lies between 22400 and 24999, hence the 22H2 name.
    EXPECT_EQ(WindowsVersion::Name(), VersionName::Win11_22H2);
    {
        // The inner block ends the override, so the check after it sees the host's version again.
        Os::ScopedWindowsVersion older(PackVersion(10, 0, 19045, 0));
        EXPECT_FALSE(WindowsVersion::IsWindows11OrAbove());
    }
    EXPECT_TRUE(WindowsVersion::IsWindows11OrAbove());
}

// The real clock moves during the test, so the boot time is bracketed: with two hours since boot
// it must lie between the readings taken before and after the call, each less two hours.
TEST(OsUtils, BootTimeIsLocalNowLessTheTimeSinceBootOrTheMinimum) {
    auto info = std::make_shared<plat::appmodel::InMemoryOsInfo>();
    plat::appmodel::ScopedOsInfo scoped(info);
    info->SetTimeSinceBoot(hours(2));
    const auto before = DateTimeExtensions::LocalNow(*plat::DefaultClock());
    const auto boot = Os::OsUtils::ComputeBootTime();
    const auto after = DateTimeExtensions::LocalNow(*plat::DefaultClock());
    EXPECT_LE(before - hours(2), boot);
    EXPECT_GE(after - hours(2), boot);
    // No known time since boot gives the minimum date rather than a time computed from zero.
    info->SetTimeSinceBoot(std::nullopt);
    EXPECT_EQ(Os::OsUtils::ComputeBootTime(), Os::OsUtils::kMinDateTime);
}

// Sets TZ for a scope.
class ScopedTimeZone {
public:
    // Saves the old value, then sets the new one and calls tzset so that the C library takes it
    // up. TZ belongs to the whole process, so no other thread should be reading the zone
    // meanwhile, and nested scopes must end in reverse order.
    explicit ScopedTimeZone(const char* zone) {
        const char* saved = std::getenv("TZ");
        hadZone_ = saved != nullptr;
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        previous_ = hadZone_ ? saved : "";
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        // A variable that was unset is removed again, since an empty TZ is not the same as none.
        if (hadZone_) {
            ::setenv("TZ", previous_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    bool hadZone_ = false;
    std::string previous_;
};

// Builds a time point straight from calendar fields with no zone applied, so the same function
// serves for local and for UTC values. The date is not checked; callers pass real dates.
DateTimeExtensions::TimePoint Fields(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s);
}

// Lets the date command turn ISO text into epoch seconds, a reading independent of the code under
// test. The text goes between single quotes in a shell command, so it must contain none itself.
std::int64_t SecondsAsDateReadsThem(const std::string& text) {
    const std::string command = "date -u -d '" + text + "' +%s";
    // The deleter closes the pipe on each return path, and unique_ptr skips it when popen gave
    // null.
    std::unique_ptr<FILE, decltype(&::pclose)> pipe(::popen(command.c_str(), "r"), &::pclose);
    std::array<char, 64> buffer{};
    // No pipe or no output gives -1, which cannot match an expected epoch in the table, as those
    // are all positive.
    if (!pipe || std::fgets(buffer.data(), buffer.size(), pipe.get()) == nullptr) {
        return -1;
    }
    return std::atoll(buffer.data());
}

TEST(DateTimeExtensions, JsTimeCountsMillisecondsOfTheUtcInstant) {
    // POSIX zone strings count the offset westwards, so CET-1 is one hour ahead of UTC. The rules
    // after it start summer time on the last Sunday of March and end it on the last Sunday of
    // October.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const auto oneSecondPastEpoch = DateTimeExtensions::UtcToLocal(sys_seconds(seconds(1)));
    EXPECT_EQ(oneSecondPastEpoch, Fields(1970, 1, 1, 1, 0, 1));
    EXPECT_EQ(DateTimeExtensions::ToJSTime(oneSecondPastEpoch), 1000);
    // Parts of a millisecond are dropped: 1000 ms plus 1999 µs is 1001.999 ms and gives 1001.
    EXPECT_EQ(DateTimeExtensions::ToJSTime(oneSecondPastEpoch + microseconds(1999)), 1001);
    // Half a millisecond before the epoch gives 0, so the cut is towards zero; rounding down would
    // give -1.
    EXPECT_EQ(
        DateTimeExtensions::ToJSTime(oneSecondPastEpoch - milliseconds(1000) - microseconds(500)),
        0);
}

TEST(DateTimeExtensions, IsoTimeWritesTheUtcInstantOfALocalTime) {
    // XYZ-3 is three hours ahead of UTC, so 23:59:59 becomes 20:59:59Z. The CET zone is one hour
    // ahead in January, which moves 00:30 on New Year's Day into the previous year, and two hours
    // ahead in July.
    for (const auto& [zone, local, text, epoch] : std::vector<
             std::tuple<const char*, DateTimeExtensions::TimePoint, std::string, std::int64_t>>{
             {"XYZ-3", Fields(2024, 1, 31, 23, 59, 59), "2024-01-31T20:59:59Z", 1706734799},
             {"CET-1CEST,M3.5.0,M10.5.0/3", Fields(2024, 7, 1, 12, 0, 0), "2024-07-01T10:00:00Z",
              1719828000},
             {"CET-1CEST,M3.5.0,M10.5.0/3", Fields(2024, 1, 1, 0, 30, 0), "2023-12-31T23:30:00Z",
              1704065400},
             // Within a day of the zone's changes of offset, on both sides of them.
             {"CET-1CEST,M3.5.0,M10.5.0/3", Fields(2024, 3, 30, 12, 0, 0), "2024-03-30T11:00:00Z",
              1711796400},
             {"CET-1CEST,M3.5.0,M10.5.0/3", Fields(2024, 3, 31, 3, 30, 0), "2024-03-31T01:30:00Z",
              1711848600},
             {"CET-1CEST,M3.5.0,M10.5.0/3", Fields(2024, 10, 27, 1, 30, 0), "2024-10-26T23:30:00Z",
              1729985400}}) {
        ScopedTimeZone scoped(zone);
        const std::string iso = DateTimeExtensions::ToISOTime(local);
        EXPECT_EQ(iso, text) << zone;
        // Guards against a table text that is wrong in the same way as the code: the epoch number
        // is compared through a separate reader.
        EXPECT_EQ(SecondsAsDateReadsThem(iso), epoch) << iso;
    }
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits
// only.
struct ObexCase {
    const char* name;
    std::string text;
    std::optional<DateTimeExtensions::TimePoint> expected;  // nullopt: a format error
};

class ObexParseTable : public ::testing::TestWithParam<ObexCase> {};

TEST_P(ObexParseTable, ParsesExactlyTheObexForm) {
    const auto& param = GetParam();
    // The optional picks the kind of check: a value must be matched exactly, and an empty one
    // demands a FormatException.
    if (param.expected) {
        EXPECT_EQ(ObexTimeUtils::ObexString2DateTime(param.text), *param.expected);
    } else {
        EXPECT_THROW((void)ObexTimeUtils::ObexString2DateTime(param.text), plat::FormatException);
    }
}

const auto kLastSecondOfJanuary = Fields(2024, 1, 31, 23, 59, 59);

// Arabic-Indic digits U+0660.. (D9 A0..) and Extended Arabic-Indic U+06F0.. (DB B0..).
std::string Arabic(const std::string& ascii, bool extended) {
    std::string out;
    for (char c : ascii) {
        if (c >= '0' && c <= '9') {
            out.push_back(extended ? '\xDB' : '\xD9');
            // The digits 0 to 9 add at most 9 to the base byte, so the second byte stays within
            // A0..A9 or B0..B9 and the lead byte never changes.
            out.push_back(static_cast<char>((extended ? 0xB0 : 0xA0) + (c - '0')));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Arabic digits are accepted when the text starts with one, even with both scripts mixed, but not
// after an ASCII start. "2024-131T235959" keeps the right length while its month field reads -1.
// The Devanagari literal is split in two because a hex escape takes in all hex digits that follow
// it, so \xA6 written directly before 131 would swallow them.
INSTANTIATE_TEST_SUITE_P(
    Texts, ObexParseTable,
    ::testing::Values(
        ObexCase{"Ascii", "20240131T235959", kLastSecondOfJanuary},
        ObexCase{"ArabicIndic", Arabic("20240131T235959", false), kLastSecondOfJanuary},
        ObexCase{"ExtendedArabicIndic", Arabic("20240131T235959", true), kLastSecondOfJanuary},
        ObexCase{"MixedArabicScripts", Arabic("2024", false) + Arabic("0131T235959", true),
                 kLastSecondOfJanuary},
        ObexCase{"ArabicOnlyAfterTheStart", "2" + Arabic("0240131T235959", false), std::nullopt},
        // Devanagari digits are decimal digits too, but not ones we convert.
        ObexCase{"OtherScriptDigitsStay",
                 Arabic("2024", false) + "\xE0\xA5\xA6"
                                         "131T235959",
                 std::nullopt},
        ObexCase{"LeapDay", "20240229T000000", Fields(2024, 2, 29, 0, 0, 0)},
        ObexCase{"NoLeapDay", "20230229T000000", std::nullopt},
        ObexCase{"ThirtiethOfFebruary", "20240230T120000", std::nullopt},
        ObexCase{"TrailingZ", "20240131T235959Z", std::nullopt},
        ObexCase{"FourteenCharacters", "20240131T23595", std::nullopt},
        ObexCase{"SixteenCharacters", "20240131T2359590", std::nullopt},
        ObexCase{"LowerCaseT", "20240131t235959", std::nullopt},
        ObexCase{"MonthThirteen", "20241301T000000", std::nullopt},
        ObexCase{"MonthZero", "20240001T000000", std::nullopt},
        ObexCase{"DayZero", "20240100T000000", std::nullopt},
        ObexCase{"Hour24", "20240131T240000", std::nullopt},
        ObexCase{"Minute60", "20240131T236000", std::nullopt},
        ObexCase{"Second60", "20240131T235960", std::nullopt},
        ObexCase{"SignInAField", "2024-131T235959", std::nullopt},
        ObexCase{"YearZero", "00000101T000000", std::nullopt},
        ObexCase{"BeyondTheKernelsRange", "99991231T235959", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObexTimeUtils, EmptyTextIsTheClocksLocalNow) {
    ScopedTimeZone zone("XYZ-3");
    // The clock stands at 09:00 UTC and the zone is three hours ahead, so the local result is
    // 12:00.
    const plat::ManualClock clock(sys_days(year(2024) / 3 / 1) + hours(9));
    EXPECT_EQ(ObexTimeUtils::ObexString2DateTime("", clock), Fields(2024, 3, 1, 12, 0, 0));
}

TEST(ObexTimeUtils, WritesTheFieldsUnconverted) {
    // A zone other than UTC makes an unwanted conversion visible: it would write 205959 instead of
    // 235959.
    ScopedTimeZone zone("XYZ-3");
    // The 900 ms are dropped, not rounded up into February.
    EXPECT_EQ(ObexTimeUtils::DateTime2ObexString(kLastSecondOfJanuary + milliseconds(900)),
              "20240131T235959");
    // Single-digit fields test the zero padding: the text in between is 20301205T010203, and
    // without the zeros it would not have fifteen characters.
    EXPECT_EQ(ObexTimeUtils::ObexString2DateTime(
                  ObexTimeUtils::DateTime2ObexString(Fields(2030, 12, 5, 1, 2, 3))),
              Fields(2030, 12, 5, 1, 2, 3));
}

}  // namespace
}  // namespace Brindlewave
