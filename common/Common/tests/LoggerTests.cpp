/*
 * Checks the static Logger facade: the tag and member name it takes from a call site, what each
 * form of call hands to the installed logger, and when a call is dropped before it gets there. The
 * facade's tests install a logger through a scoped guard, make their calls and compare what
 * arrived. The installed logger and the Enabled flag are shared by the whole process, so a test
 * that clears Enabled has to set it again before it ends.
 */
#include "Common/Logging/Logger.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/Logging/DebugLogger.h"
#include "Common/Testing/RecordingLogger.h"
#include "Pages/WebviewHost.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::UiCommon {
namespace {

using Testing::LoggedLine;
using Testing::RecordingLogger;
using Testing::ScopedLoggerImpl;
using Testing::ScopedRecordingLogger;

// The tag expected for calls made in this source file: its folder and its name without the
// extension. Moving or renaming the file changes it.
constexpr const char* kThisTag = "tests.LoggerTests";

// Call sites of each shape the member-name rule must handle.
class Widget {
public:
    // A constructor is logged as ".ctor()", not under the name of its class.
    Widget() { Logger::LogFunction(); }
    void Start() { Logger::LogFunction(); }
    void StartLambda() {
        // The function that logs here is the lambda's own call operator, yet the line must name
        // the enclosing StartLambda.
        auto lambda = [] {
            Logger::LogFunction();
        };
        lambda();
    }
    template <typename T>
    void Apply(T) {
        // Called with 42 this is Apply<int>, and it must be logged as plain "Apply()" without the
        // template argument.
        Logger::LogFunction();
    }
    // Logs on both sides of a suspension: the call after co_await runs in the resumed coroutine
    // and must still give "RunAsync()".
    plat::Task<void> RunAsync(plat::Task<void> gate) {
        Logger::LogFunction();
        co_await gate;
        Logger::LogFunction();
    }
};

TEST(LoggerTest, MemberNamesOfRealCallSites) {
    ScopedRecordingLogger log;
    Widget widget;
    widget.Start();
    widget.StartLambda();
    widget.Apply(42);
    plat::TaskCompletionSource<void> gate;
    // The gate is still unset, so RunAsync cannot pass its co_await before SetResult. Get then
    // waits for the coroutine to finish, so its second line is in the log before the comparison.
    auto run = widget.RunAsync(gate.GetTask());
    gate.SetResult();
    run.Get();

    const std::vector<std::string> expected = {".ctor()", "Start()",    "StartLambda()",
                                               "Apply()", "RunAsync()", "RunAsync()"};
    EXPECT_EQ(log->Texts(), expected);
    for (const auto& line : log->Lines()) {
        EXPECT_EQ(line.tag, kThisTag);
        EXPECT_EQ(line.level, level_enum::debug);
    }
}

TEST(LoggerTest, LogFunctionFromPagesWebviewHost) {
    ScopedRecordingLogger log;
    Tests::Pages::WebviewHost::Start();
    Tests::Pages::WebviewHost::StartWithText("");
    Tests::Pages::WebviewHost::StartPrivate("user@example.com");

    // An empty text still brings the separating space, "Start() ", while the form without text has
    // none. The private text travels in its own field and stays out of the line.
    const std::vector<LoggedLine> expected = {
        {level_enum::debug, "Pages.WebviewHost", "Start()", false, ""},
        {level_enum::debug, "Pages.WebviewHost", "Start() ", false, ""},
        {level_enum::debug, "Pages.WebviewHost", "Start()", true, "user@example.com"},
    };
    EXPECT_EQ(log->Lines(), expected);
}

// Each call passes "M" as the member, which replaces the caller's name. Calls without a tag get
// this file's tag, and calls without a level go out at debug. The rows of `expected` are in call
// order.
TEST(LoggerTest, EveryOperationOfTheTable) {
    ScopedRecordingLogger log;
    using enum level_enum;
    Logger::LogFunction("M");
    Logger::LogFunctionWithTag("T", "M");
    // The text is taken literally: "{0}" and the unclosed brace must arrive unchanged, not be read
    // as a format.
    Logger::Log("text {0} {", "M");
    Logger::Log(warn, "text", "M");
    Logger::LogWithTag("T", "text", "M");
    Logger::LogWithTag(err, "T", "text", "M");
    Logger::LogPrivate("pii", "M");
    Logger::LogPrivate(info, "pii", "M");
    Logger::LogPrivateWithTag("T", "pii", "M");
    Logger::LogPrivateWithTag(critical, "T", "pii", "M");

    const std::vector<LoggedLine> expected = {
        {debug, kThisTag, "M()", false, ""},
        {debug, "T", "M()", false, ""},
        {debug, kThisTag, "M() text {0} {", false, ""},
        {warn, kThisTag, "M() text", false, ""},
        {debug, "T", "M() text", false, ""},
        {err, "T", "M() text", false, ""},
        {debug, kThisTag, "M()", true, "pii"},
        {info, kThisTag, "M()", true, "pii"},
        {debug, "T", "M()", true, "pii"},
        {critical, "T", "M()", true, "pii"},
    };
    EXPECT_EQ(log->Lines(), expected);
}

TEST(LoggerTest, MemberDefaultsToTheCallerAlsoInTagForms) {
    ScopedRecordingLogger log;
    // With two strings the second is the text, not the member, which is then taken from the
    // caller. GoogleTest puts the body of a TEST in a method called TestBody, hence the expected
    // name.
    Logger::LogWithTag("T", "x");
    Logger::LogPrivateWithTag("T", "x");
    ASSERT_EQ(log->Lines().size(), 2u);
    EXPECT_EQ(log->Lines()[0].line, "TestBody() x");
    EXPECT_EQ(log->Lines()[1].line, "TestBody()");
}

// Counts calls without building anything, to show Enabled=false reaches no implementation.
class CountingLogger final : public ILogger {
public:
    void Log(level_enum, std::string_view, std::string_view) override { ++calls; }
    void LogPrivate(level_enum, std::string_view, std::string_view, std::string_view) override {
        ++calls;
    }
    void Dispose() override {}
    std::atomic<int> calls{0};
};

TEST(LoggerTest, DisabledCallsNoImplementation) {
    auto counting = std::make_shared<CountingLogger>();
    ScopedLoggerImpl guard(counting);
    Logger::Enabled = false;
    Logger::LogFunction();
    Logger::Log(level_enum::critical, "x");
    Logger::LogPrivateWithTag("T", "x");
    Logger::Enabled = true;
    EXPECT_EQ(counting->calls, 0);
    // The same logger receives this call, which shows that the zero above came from the flag and
    // not from a logger that was never installed.
    Logger::LogFunction();
    EXPECT_EQ(counting->calls, 1);
}

// A counting logger behind a gate that the test moves, as a logger changing its level would.
class GatedLogger final : public ILogger {
public:
    void Log(level_enum level, std::string_view, std::string_view) override {
        levels.push_back(level);
    }
    void LogPrivate(level_enum level, std::string_view, std::string_view,
                    std::string_view) override {
        levels.push_back(level);
    }
    void Dispose() override {}
    // Points into this object, so the test can move `gate` while the logger stays installed.
    [[nodiscard]] const LevelGate* Gate() const noexcept override { return &gate; }

    LevelGate gate{level_enum::info};
    // Appended to without a lock, so this logger suits only tests that log from one thread.
    std::vector<level_enum> levels;
};

TEST(LoggerTest, TheGateDropsLowerLinesBeforeTheLoggerAndIsReadAnewOnEveryCall) {
    auto gated = std::make_shared<GatedLogger>();
    ScopedLoggerImpl guard(gated);
    // One past `off`, which is 6, so it matches no named level.
    const auto unknown = static_cast<level_enum>(7);
    struct Case {
        const char* name;
        void (*move)(LevelGate&);
        std::vector<level_enum> written;  // of: LogFunction, debug, warn, private info, 7
        bool debugEnabled;
    };
    // The cases share one gate and run in order, each starting from where the last one left it;
    // the first uses the initial info. At info the two debug lines are dropped, while warn, the
    // private info line and 7 pass. At err each named level used here is too low, so only 7
    // remains.
    const Case cases[] = {
        {"info", [](LevelGate&) {}, {level_enum::warn, level_enum::info, unknown}, false},
        {"lowered to trace",
         [](LevelGate& gate) { gate.Open(level_enum::trace); },
         {level_enum::debug, level_enum::debug, level_enum::warn, level_enum::info, unknown},
         true},
        {"raised to err", [](LevelGate& gate) { gate.Open(level_enum::err); }, {unknown}, false},
        {"closed", [](LevelGate& gate) { gate.Close(); }, {unknown}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test.move(gated->gate);
        gated->levels.clear();
        EXPECT_EQ(Logger::IsEnabled(level_enum::debug), test.debugEnabled);
        Logger::LogFunction();
        Logger::Log("x");
        Logger::Log(level_enum::warn, "x");
        Logger::LogPrivateWithTag(level_enum::info, "T", "x");
        // A value outside the enumeration is never stopped: the logger decides about it.
        Logger::LogWithTag(unknown, "T", "x");
        EXPECT_EQ(gated->levels, test.written);
    }
}

TEST(LoggerTest, IsEnabledNeedsAnInstalledLoggerAndTheFacadeOn) {
    {
        ScopedLoggerImpl none(nullptr);
        EXPECT_FALSE(Logger::IsEnabled(level_enum::critical));
    }
    ScopedRecordingLogger log;
    // The block above has ended, so this concerns the recording logger alone.
    EXPECT_TRUE(Logger::IsEnabled(level_enum::trace)) << "a logger without a gate takes all";
    Logger::Enabled = false;
    EXPECT_FALSE(Logger::IsEnabled(level_enum::critical));
    Logger::Enabled = true;
}

TEST(LoggerTest, WithoutSetUpCallsAreDroppedAndTheGetterIsNeverNull) {
    ScopedLoggerImpl none(nullptr);
    EXPECT_NO_THROW(Logger::LogFunction());
    EXPECT_NO_THROW(Logger::LogPrivate("x"));
    // With no logger installed the getter falls back to a DebugLogger, although IsEnabled answers
    // false in that state.
    ASSERT_NE(Logger::LoggerImpl(), nullptr);
    EXPECT_NE(dynamic_cast<Logging::DebugLogger*>(Logger::LoggerImpl().get()), nullptr);
}

TEST(LoggerTest, SetterReturnsTheLoggerItReplaced) {
    auto first = std::make_shared<RecordingLogger>();
    auto second = std::make_shared<RecordingLogger>();
    ScopedLoggerImpl guard(first);
    EXPECT_EQ(Logger::LoggerImpl(), first);
    EXPECT_EQ(Logger::SetLoggerImpl(second), first);
    EXPECT_EQ(Logger::LoggerImpl(), second);
}

TEST(LoggerTest, ConcurrentLoggingWhileTheLoggerIsSwapped) {
    auto first = std::make_shared<RecordingLogger>();
    auto second = std::make_shared<RecordingLogger>();
    ScopedLoggerImpl guard(first);
    constexpr int kThreads = 4;
    constexpr int kCallsPerThread = 500;
    // Counts the four workers and this thread, so logging and swapping are released together.
    std::latch start(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&start] {
            start.arrive_and_wait();
            for (int i = 0; i < kCallsPerThread; ++i) {
                Logger::Log("x");
            }
        });
    }
    start.arrive_and_wait();
    for (int i = 0; i < 50; ++i) {
        // Even rounds install `second` and odd ones `first`, so the last round, 49, leaves `first`
        // in place.
        Logger::SetLoggerImpl(i % 2 == 0 ? second : first);
    }
    // All workers must be finished before the lines are counted.
    for (auto& thread : threads) {
        thread.join();
    }
    // How the lines divide between the two loggers varies from run to run, but the sum must be 4 *
    // 500 = 2000: a swap may neither lose a line nor deliver it twice.
    EXPECT_EQ(first->Lines().size() + second->Lines().size(),
              static_cast<std::size_t>(kThreads * kCallsPerThread));
}

TEST(LevelEnumTest, NamesAndNumbers) {
    EXPECT_EQ(ToString(level_enum::trace), "trace");
    EXPECT_EQ(ToString(level_enum::err), "err");
    EXPECT_EQ(ToString(level_enum::critical), "critical");
    EXPECT_EQ(ToString(level_enum::off), "off");
    // A value without a name is printed as its number.
    EXPECT_EQ(ToString(static_cast<level_enum>(7)), "7");
    // Pins the numbering: a level inserted before `off` would shift it, and the gate test relies
    // on 7 lying outside the enumeration.
    EXPECT_EQ(static_cast<int>(level_enum::off), 6);
}

}  // namespace
}  // namespace Brindlewave::UiCommon
