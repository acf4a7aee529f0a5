// Ending a process on the window's behalf, against real processes: only the configured
// background task host of the same user is ended.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckCompanion/RequestHandler.h"
#include "SpawnedProcess.h"

namespace LinkdeckCompanion {
namespace {

using Brindlewave::UiCommon::level_enum;
using Testing::SpawnedProcess;

// Whether a line at `level` containing `text` was logged, from line `from` on.
bool Logged(const Brindlewave::Testing::RecordingLogger& logger, level_enum level, const std::string& text,
            std::size_t from = 0) {
    const auto lines = logger.Lines();
    // Starting at `from` lets a test look only at lines logged after a point it noted; a `from`
    // equal to the line count finds nothing and gives false.
    for (auto i = from; i < lines.size(); ++i) {
        if (lines[i].level == level && lines[i].line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Builds the message that reaches the process terminator: both the class and the function must
// match for the handler to take that route. The id is a `plat::Value` rather than an integer so
// that tests can also send kinds that must be refused.
plat::ValueSet KillRequest(plat::Value processId) {
    plat::ValueSet message;
    message.Insert("class", "IpcUtils");
    message.Insert("function", "KillProcess");
    message.Insert("param1", std::move(processId));
    return message;
}

// The key is a parameter because its spelling differs by message: "Result" for KillProcess,
// "result" for HandsfreeUi. Tests compare whole sets, so a wrong key fails like a wrong value.
plat::ValueSet Answer(std::string key, bool value) {
    plat::ValueSet answer;
    answer.Insert(std::move(key), value);
    return answer;
}

class ProcessTerminatorTest : public ::testing::Test {
protected:
    // Declared before `handler_`, so the recorder is in place before the handler is built and goes
    // away after it.
    Brindlewave::Testing::ScopedRecordingLogger log_;
    // Configured with the same path the tests spawn, so a spawned stub counts as the background
    // task host here.
    RequestHandler handler_{ProcessTerminator(LINKDECK_COMPANION_STUB_HOST)};
};

TEST_F(ProcessTerminatorTest, EndsTheBackgroundTaskHost) {
    SpawnedProcess host({LINKDECK_COMPANION_STUB_HOST});
    EXPECT_EQ(handler_.Answer(KillRequest(static_cast<std::int32_t>(host.Pid()))), Answer("Result", true));
    // The stub pauses forever, so it ends only by a signal. The negative SIGKILL shows that the
    // process really was killed, which the answer alone would not prove.
    EXPECT_EQ(host.Wait(), -SIGKILL);
    EXPECT_TRUE(Logged(*log_, level_enum::info, "ended background task host process"));
}

TEST_F(ProcessTerminatorTest, ProcessIdsOfEveryIntegerKindAreTaken) {
    for (const auto kind : {plat::ValueKind::Int32, plat::ValueKind::Int64, plat::ValueKind::UInt32}) {
        // Each kind needs a fresh host, because the request before it ended the previous one.
        SpawnedProcess host({LINKDECK_COMPANION_STUB_HOST});
        const auto pid = host.Pid();
        const plat::Value id = kind == plat::ValueKind::Int32   ? plat::Value(static_cast<std::int32_t>(pid))
                               : kind == plat::ValueKind::Int64 ? plat::Value(static_cast<std::int64_t>(pid))
                                                                : plat::Value(static_cast<std::uint32_t>(pid));
        EXPECT_EQ(handler_.Answer(KillRequest(id)), Answer("Result", true)) << plat::KindName(kind);
        EXPECT_EQ(host.Wait(), -SIGKILL);
    }
}

// Whatever the stored id now names, a program that is not the host survives.
TEST_F(ProcessTerminatorTest, AnotherProgramOfTheSameUserSurvives) {
    // The sleep far outlasts the test, so if it no longer runs afterwards, the request ended it.
    // The SpawnedProcess destructor kills it at the end of the test.
    SpawnedProcess sleeper({"sleep", "600"});
    EXPECT_EQ(handler_.Answer(KillRequest(static_cast<std::int32_t>(sleeper.Pid()))), Answer("Result", false));
    EXPECT_TRUE(sleeper.Running());
    EXPECT_TRUE(Logged(*log_, level_enum::warn, "not the background task host"));
}

TEST_F(ProcessTerminatorTest, WithoutAConfiguredHostNothingIsEnded) {
    SpawnedProcess host({LINKDECK_COMPANION_STUB_HOST});
    // Used in place of the fixture's `handler_`, which would end this same stub; the only
    // difference is the terminator's configuration.
    const RequestHandler unconfigured{ProcessTerminator("")};
    EXPECT_EQ(unconfigured.Answer(KillRequest(static_cast<std::int32_t>(host.Pid()))), Answer("Result", false));
    EXPECT_TRUE(host.Running());
}

TEST_F(ProcessTerminatorTest, AnIdThatIsNoProcessAboveOneIsRefusedFirst) {
    // 0 and -1 would signal whole process groups; 1 is init.
    const std::vector<plat::Value> refused = {
        plat::Value(std::int32_t{0}),        plat::Value(std::int32_t{-1}),
        plat::Value(std::int32_t{1}),        plat::Value(std::int64_t{-1}),
        plat::Value(std::int64_t{1} << 40),  plat::Value(std::uint32_t{4294967295u}),
        plat::Value("abc"),                  plat::Value("1234"),
        plat::Value(1234.0),                 plat::Value(true),
        plat::Value(),
    };
    for (const auto& id : refused) {
        // Taken anew for each id; otherwise the warning logged for an earlier id would satisfy the
        // check for this one.
        const auto from = log_->Lines().size();
        EXPECT_EQ(handler_.Answer(KillRequest(id)), Answer("Result", false)) << plat::KindName(id.Kind());
        EXPECT_TRUE(Logged(*log_, level_enum::warn, "refused: param1 is not a process id above 1", from))
            << plat::KindName(id.Kind());
    }
    // The same request with no param1 entry at all, which differs from the entry holding an empty
    // value in the list above.
    plat::ValueSet missing;
    missing.Insert("class", "IpcUtils");
    missing.Insert("function", "KillProcess");
    EXPECT_EQ(handler_.Answer(missing), Answer("Result", false));
}

TEST_F(ProcessTerminatorTest, AProcessThatIsGoneIsReportedNotEnded) {
    SpawnedProcess host({LINKDECK_COMPANION_STUB_HOST});
    // Copied now because `Wait` resets the stored pid to -1 once the child is reaped.
    const auto pid = static_cast<std::int32_t>(host.Pid());
    ::kill(pid, SIGKILL);
    // Reaping matters: until then the killed child would remain as a zombie and its id would still
    // name a process.
    EXPECT_EQ(host.Wait(), -SIGKILL);
    EXPECT_EQ(handler_.Answer(KillRequest(pid)), Answer("Result", false));
}

TEST(RequestHandlerTest, AnswersEachKindOfMessage) {
    const RequestHandler handler{ProcessTerminator("")};
    auto with = [](std::vector<std::pair<std::string, std::string>> entries) {
        plat::ValueSet set;
        for (auto& [key, value] : entries) {
            set.Insert(key, value);
        }
        return set;
    };
    struct Case {
        plat::ValueSet message;
        plat::ValueSet answer;
    };
    // For HandsfreeUi the class alone decides, so a missing function still gets an answer.
    // KillProcess counts only together with IpcUtils: under another class, or with no class, the
    // answer is an empty set, as it is for an unknown function or an empty message.
    const std::vector<Case> cases = {
        {with({{"class", "HandsfreeUi"}, {"function", "Audio"}}), Answer("result", true)},
        {with({{"class", "HandsfreeUi"}}), Answer("result", true)},
        {with({{"class", "IpcUtils"}, {"function", "Other"}}), {}},
        {with({{"class", "TrayIcon"}, {"function", "KillProcess"}}), {}},
        {with({{"function", "KillProcess"}}), {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(handler.Answer(c.message), c.answer) << c.message.ToJsonString();
    }
}

}  // namespace
}  // namespace LinkdeckCompanion
