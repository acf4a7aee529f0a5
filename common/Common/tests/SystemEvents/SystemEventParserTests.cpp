/*
 * Checks how system-event messages become events, when a repeat counts as noise and what is
 * logged. Messages go through Parse while a manual clock sets the time between them, and a
 * recorder subscribed to the four events keeps the order in which they were raised. The table
 * covers the suppression window; the separate tests cover foreign messages, a throwing subscriber
 * and a wall clock that jumps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/SystemEvents/SystemEventParser.h"
#include "Common/Testing/RecordingLogger.h"

namespace Brindlewave {
namespace {

using namespace std::chrono_literals;
using Testing::ScopedRecordingLogger;
using UiCommon::level_enum;

// A message the test sends at a point of the manual clock. `event` null: a system-event
// message without "event"; "~audio": another class of message on the same pipe.
struct Step {
    // Counted from the start of the case, not from the previous step, so the values must not
    // decrease.
    int atMs;
    const char* event;
};

struct ParserCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> raised;
    std::vector<std::string> expectedLines;  // each must appear among the logged lines
    // The exact number of error lines, unlike expectedLines, which tolerates others beside it.
    // Zero therefore also proves that a case logged no error.
    int errLines = 0;
};

// Builds the message for a step. A null event still gets the class entry, which makes it a system
// event that lacks its name, while "~audio" gets no class at all.
plat::ValueSet MessageFor(const char* event) {
    plat::ValueSet message;
    // The null test has to come first, because a std::string must not be built from a null
    // pointer.
    if (event != nullptr && std::string(event) == "~audio") {
        message.Insert("type", "audioState");
        return message;
    }
    message.Insert("class", "SystemEvent");
    if (event != nullptr) {
        message.Insert("event", event);
    }
    return message;
}

// Records the order in which the four events are raised.
class EventRecorder {
public:
    // The handlers capture this, so the recorder must stay where it is and be alive whenever the
    // parser raises an event.
    explicit EventRecorder(SystemEventParser& parser) {
        parser.DeviceChange.Add([this] { raised_.push_back("deviceChange"); });
        parser.Sleep.Add([this] { raised_.push_back("sleep"); });
        parser.Wakeup.Add([this] { raised_.push_back("wakeup"); });
        parser.SessionEnd.Add([this] { raised_.push_back("sessionEnd"); });
    }
    [[nodiscard]] const std::vector<std::string>& Raised() const { return raised_; }

private:
    std::vector<std::string> raised_;
};

class SystemEventParserTable : public ::testing::TestWithParam<ParserCase> {};

TEST_P(SystemEventParserTable, RaisesAndSuppressesAsTheWindowSays) {
    const auto& param = GetParam();
    auto clock = std::make_shared<plat::ManualClock>();
    // The parser shares the test's clock, so advancing it below changes the time the parser
    // measures.
    SystemEventParser parser(clock);
    EventRecorder recorder(parser);
    ScopedRecordingLogger log;

    int now = 0;
    for (const auto& step : param.steps) {
        // Advance takes a difference while the steps hold absolute times: steps at 0, 300 and 600
        // advance by 0, 300 and 300.
        clock->Advance(std::chrono::milliseconds(step.atMs - now));
        now = step.atMs;
        parser.Parse(MessageFor(step.event));
    }

    EXPECT_EQ(recorder.Raised(), param.raised);
    // Looks for each expected line anywhere in the log, so extra lines and their order do not
    // matter.
    const auto texts = log->Texts();
    for (const auto& expected : param.expectedLines) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }
    int errors = 0;
    for (const auto& line : log->Lines()) {
        errors += line.level == level_enum::err ? 1 : 0;
    }
    EXPECT_EQ(errors, param.errLines);
}

// The window is 500 ms and excludes its end: a repeat at 499 is dropped and one at 500 is raised.
// It runs from the last event let through, so with sleeps at 0, 300 and 600 the third is measured
// as 600 ms, not 300, and passes. A deviceChange in between does not replace the record: the sleep
// at 200 is still compared with the one at 0 and dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemEventParserTable,
    ::testing::Values(
        ParserCase{
            "RepeatWithinTheWindowIsDropped",
            {{0, "sleep"}, {200, "sleep"}},
            {"sleep"},
            {"Parse() event=sleep", "IsNoise() Event sleep was processed 200 ms ago. Skipping",
             "Dispatch() System event sleep was fired to JS"}},
        ParserCase{"RepeatAfterTheWindowCountsWholeTime",
                   {{0, "sleep"}, {1200, "sleep"}},
                   {"sleep", "sleep"},
                   {"IsNoise() Previously sleep was processed 1200 ms ago"}},
        ParserCase{"JustInsideTheWindow", {{0, "sleep"}, {499, "sleep"}}, {"sleep"}, {}},
        ParserCase{"AtTheWindowsEnd", {{0, "sleep"}, {500, "sleep"}}, {"sleep", "sleep"}, {}},
        ParserCase{"WindowCountsFromTheLastLetThrough",
                   {{0, "sleep"}, {300, "sleep"}, {600, "sleep"}},
                   {"sleep", "sleep"},
                   {"IsNoise() Previously sleep was processed 600 ms ago"}},
        ParserCase{"DeviceChangesAreNeverSuppressed",
                   {{0, "deviceChange"}, {10, "deviceChange"}},
                   {"deviceChange", "deviceChange"},
                   {}},
        ParserCase{"DeviceChangeKeepsTheRecordOfTheOther",
                   {{0, "sleep"}, {100, "deviceChange"}, {200, "sleep"}},
                   {"sleep", "deviceChange"},
                   {}},
        ParserCase{"ADifferentNameIsRaised",
                   {{0, "sleep"}, {0, "wakeup"}, {1, "sessionEnd"}},
                   {"sleep", "wakeup", "sessionEnd"},
                   {}},
        ParserCase{"UnexpectedNameIsLogged",
                   {{0, "hibernate"}},
                   {},
                   {"Dispatch() Unexpected event hibernate"},
                   1},
        ParserCase{"OtherMessagesAreIgnoredSilently", {{0, "~audio"}}, {}, {}},
        ParserCase{"SystemEventWithoutEventIsOneError", {{0, nullptr}}, {}, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemEventParser, IgnoresMessagesOfOtherClassesWithoutLogging) {
    SystemEventParser parser(std::make_shared<plat::ManualClock>());
    EventRecorder recorder(parser);
    ScopedRecordingLogger log;
    plat::ValueSet other;
    // Differs from the accepted class only in its letter case, so the comparison must be exact.
    other.Insert("class", "systemevent");
    other.Insert("event", "sleep");
    parser.Parse(other);
    plat::ValueSet notText;
    // A class that is a number rather than text must be passed over without an exception or a log
    // line.
    notText.Insert("class", 5);
    parser.Parse(notText);
    EXPECT_TRUE(recorder.Raised().empty());
    EXPECT_TRUE(log->Lines().empty());
}

TEST(SystemEventParser, AFailingSubscriberIsLoggedAndTheParserGoesOn) {
    auto clock = std::make_shared<plat::ManualClock>();
    SystemEventParser parser(clock);
    ScopedRecordingLogger log;
    // The exception must end inside Parse; if it escaped, the test would stop at the first
    // message. The token is kept so that this handler can be removed again.
    const auto token = parser.Sleep.Add([] { throw std::runtime_error("handler broke"); });
    int wakeups = 0;
    parser.Wakeup.Add([&] { ++wakeups; });

    parser.Parse(MessageFor("sleep"));
    parser.Sleep.Remove(token);
    parser.Parse(MessageFor("wakeup"));

    EXPECT_EQ(wakeups, 1);
    const auto lines = log->Lines();
    // The log holds ordinary lines too, so the first error line is searched for. It must carry the
    // exception's own text.
    const auto failure = std::find_if(
        lines.begin(), lines.end(), [](const auto& line) { return line.level == level_enum::err; });
    ASSERT_NE(failure, lines.end());
    EXPECT_NE(failure->line.find("handler broke"), std::string::npos) << failure->line;
}

// Steady and wall time moved separately, as when the wall clock is set back.
class SplitClock final : public plat::IClock {
public:
    [[nodiscard]] plat::SteadyTime Now() const override { return plat::SteadyTime(steady.load()); }
    [[nodiscard]] plat::WallTime WallNow() const override { return plat::WallTime(wall.load()); }
    std::atomic<plat::Duration> steady{plat::Duration{0}};
    // Starts well above zero so that stepping back an hour leaves a positive wall time.
    std::atomic<plat::Duration> wall{std::chrono::hours(1000)};

protected:
    // Timers are refused, so code that asked this clock for one would fail visibly instead of
    // waiting for a callback.
    std::unique_ptr<plat::ITimer> DoCreateTimer(std::function<void()>, plat::Duration,
                                                plat::Duration,
                                                std::shared_ptr<plat::SyncContext>) override {
        throw plat::NotSupportedException();
    }
};

TEST(SystemEventParser, AWallClockSteppedBackSuppressesNothing) {
    auto clock = std::make_shared<SplitClock>();
    SystemEventParser parser(clock);
    EventRecorder recorder(parser);
    ScopedRecordingLogger log;

    parser.Parse(MessageFor("sleep"));
    // Wall time now says that minus one hour has passed, which is less than the window, while
    // steady time says 600 ms. The second sleep is raised, so steady time decides.
    clock->wall = clock->wall.load() - std::chrono::hours(1);
    clock->steady = clock->steady.load() + 600ms;
    parser.Parse(MessageFor("sleep"));
    // The reverse case: the wall clock leaps two hours ahead, but only 100 ms of steady time have
    // passed since the second sleep, so the third is dropped and two events remain.
    clock->wall = clock->wall.load() + std::chrono::hours(2);
    clock->steady = clock->steady.load() + 100ms;
    parser.Parse(MessageFor("sleep"));

    EXPECT_EQ(recorder.Raised(), (std::vector<std::string>{"sleep", "sleep"}));
}

}  // namespace
}  // namespace Brindlewave
