/*
 * Exercises the rolling file logger on real files: each test gets its own temporary folder, builds
 * a pipeline through the fixture's Create(), logs, and reads the file back through regular
 * expressions. The files are read while the logger is still open, so an event has to be visible on
 * disk once Log() returns. A second output, the debugger stream, is captured in a string to show
 * that it works independently of the file. Several tests create two pipelines in a row, because
 * the newest one decides what gets written, even for a logger created earlier.
 */
#include "Utils/RollingFileLogImpl.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "plat/Exception.h"

namespace Brindlewave::Utils {
namespace {

namespace fs = std::filesystem;
using UiCommon::level_enum;

// Group 1 is the level code and group 2 the text after the thread number: a line ending in "[INF]
// tid:5 T: info" gives "INF" and "T: info". Used with regex_match, so a torn or merged line fails
// as a whole.
const std::regex kFileLine(
    R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} [+-]\d{2}:\d{2} \[(VRB|DBG|INF|WRN|ERR|FTL)\] tid:\d+ (.*))");
// The padding gives the events nearly equal length, which makes the number of lines per file in
// the rolling test predictable.
std::string EventText(int i) {
    return "event " + std::to_string(i) + " " + std::string(60, 'e');
}

// The debugger template is shorter: time without date, milliseconds or offset, and the level code
// inside the same brackets.
const std::regex kDebuggerLine(R"(\[\d{2}:\d{2}:\d{2} (VRB|DBG|INF|WRN|ERR|FTL)\] tid:\d+ (.*))");

class RollingFileLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing X characters in place, hence the mutable string and
        // data(); afterwards the string holds the real folder name.
        std::string pattern = (fs::path(::testing::TempDir()) / "rolling-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ / "linkdeck.log";
    }
    void TearDown() override {
        // Disposing comes before the folder is deleted, so the pipeline is finished with its files
        // by then. The pointer is null in tests that never call Create().
        if (logger_) {
            logger_->Dispose();
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    UiCommon::ILogger& Create(level_enum level, bool disablePrivateLogs = false,
                              RollingFileLogOptions options = {}) {
        // Unset and null differ: an unset option gets the fixture's stream, while an explicit null
        // pointer counts as a value and is left alone.
        if (!options.debugger_output.has_value()) {
            options.debugger_output = &debugger_;
        }
        // A second call in the same test replaces logger_, so a reference from an earlier call
        // should be used only while something still holds that logger.
        logger_ = RollingFileLogImpl::Create(path_, level, disablePrivateLogs, options);
        return *logger_;
    }

    // A file that cannot be opened yields an empty vector, so tests assert the line count before
    // indexing.
    static std::vector<std::string> ReadLines(const fs::path& file) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    std::vector<std::string> FileLines() const { return ReadLines(path_); }

    // The part after the level code and the thread number: "<tag>: <line>".
    static std::string Body(const std::string& line) {
        std::smatch match;
        // A line that does not match comes back inside a marker, so the failing comparison prints
        // the offending text.
        return std::regex_match(line, match, kFileLine) ? match[2].str()
                                                        : "<no match: " + line + ">";
    }
    static std::string Code(const std::string& line) {
        std::smatch match;
        return std::regex_match(line, match, kFileLine) ? match[1].str() : "";
    }

    fs::path dir_;
    fs::path path_;
    // Declared before logger_ and therefore destroyed after it: the pipeline holds a pointer to
    // this stream.
    std::ostringstream debugger_;
    std::shared_ptr<UiCommon::ILogger> logger_;
};

TEST_F(RollingFileLogTest, BothTemplatesCarryTheSixCodes) {
    auto& logger = Create(level_enum::trace);
    const level_enum levels[] = {level_enum::trace, level_enum::debug, level_enum::info,
                                 level_enum::warn,  level_enum::err,   level_enum::critical};
    for (const auto level : levels) {
        logger.Log(level, "Tasks.AsyncLock", "Start() text");
    }
    const std::vector<std::string> codes = {"VRB", "DBG", "INF", "WRN", "ERR", "FTL"};

    const auto file = FileLines();
    ASSERT_EQ(file.size(), 6u);
    std::istringstream debugger_text(debugger_.str());
    std::vector<std::string> debugger;
    for (std::string line; std::getline(debugger_text, line);) {
        debugger.push_back(line);
    }
    ASSERT_EQ(debugger.size(), 6u);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        std::smatch match;
        // ASSERT rather than EXPECT, because the groups read next are only meaningful after a
        // match.
        ASSERT_TRUE(std::regex_match(file[i], match, kFileLine)) << file[i];
        EXPECT_EQ(match[1].str(), codes[i]);
        EXPECT_EQ(match[2].str(), "Tasks.AsyncLock: Start() text");
        ASSERT_TRUE(std::regex_match(debugger[i], match, kDebuggerLine)) << debugger[i];
        EXPECT_EQ(match[1].str(), codes[i]);
    }
}

TEST_F(RollingFileLogTest, MinimumLevelDropsLowerEvents) {
    auto& logger = Create(level_enum::info);
    logger.Log(level_enum::trace, "T", "trace");
    logger.Log(level_enum::debug, "T", "debug");
    logger.Log(level_enum::info, "T", "info");
    logger.Log(level_enum::warn, "T", "warn");
    logger.Log(level_enum::err, "T", "err");
    logger.Log(level_enum::critical, "T", "critical");
    std::vector<std::string> bodies;
    for (const auto& line : FileLines()) {
        bodies.push_back(Body(line));
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"T: info", "T: warn", "T: err", "T: critical"}));
}

// With the minimum at off, even a critical event reaches neither output, and the file is not
// created at all.
TEST_F(RollingFileLogTest, LevelOffCreatesNoFile) {
    auto& logger = Create(level_enum::off);
    logger.Log(level_enum::critical, "T", "x");
    logger.Log(level_enum::off, "T", "x");
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_TRUE(debugger_.str().empty());
}

TEST_F(RollingFileLogTest, PrivateValuesRedactedOrWritten) {
    // Both pipelines use the same path and differ in the redaction flag. Finding two lines
    // afterwards also shows that the second pipeline appends to the existing file instead of
    // truncating it.
    Create(level_enum::debug, true)
        .LogPrivate(level_enum::info, "Backend.PinningHandler", "Validate()",
                    "chain error for bob");
    Create(level_enum::debug, false)
        .LogPrivate(level_enum::info, "Backend.PinningHandler", "Validate()",
                    "chain error for bob");
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Body(lines[0]), "Backend.PinningHandler: Validate() [redacted]");
    EXPECT_EQ(Body(lines[1]), "Backend.PinningHandler: Validate() chain error for bob");
}

TEST_F(RollingFileLogTest, OffOnALivePipelineWritesFatalAndTextIsVerbatim) {
    auto& logger = Create(level_enum::trace);
    // An event logged at off is not filtered by a live pipeline but written with the fatal code.
    // The braces would be placeholders to a format function, so they prove that the text is never
    // used as a format string.
    logger.Log(level_enum::off, "T", "{0} { } {:>10}");
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Code(lines[0]), "FTL");
    EXPECT_EQ(Body(lines[0]), "T: {0} { } {:>10}");
}

TEST_F(RollingFileLogTest, LevelOutsideTheEnumerationThrows) {
    const auto seven = static_cast<level_enum>(7);
    // Catches by hand instead of using EXPECT_THROW because the message matters too: it has to
    // contain the numeric level.
    auto expect_unsupported = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const plat::Exception& e) {
            EXPECT_EQ(e.Message(), "Unsupported level: 7");
        }
    };
    expect_unsupported([&] { (void)RollingFileLogImpl::Create(path_, seven, false); });
    auto& logger = Create(level_enum::trace);
    expect_unsupported([&] { logger.Log(seven, "T", "x"); });
    expect_unsupported([&] { logger.LogPrivate(seven, "T", "x", "y"); });
}

TEST_F(RollingFileLogTest, RollsAtEventBoundariesAndKeepsThreeFiles) {
    RollingFileLogOptions options;
    // A line here takes more than 120 bytes, so at most three fit into 400. The 40 events thus
    // need at least 14 files, far more than are kept, which forces both rolling and deletion.
    options.max_file_size = 400;
    auto& logger = Create(level_enum::trace, false, options);
    for (int i = 0; i < 40; ++i) {
        logger.Log(level_enum::info, "Roll.Test", EventText(i));
    }
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        // The extension filter leaves out the lock file beside the log: "linkdeck.log.lock" has
        // the extension ".lock".
        if (entry.path().extension() == ".log") {
            logs.push_back(entry.path());
        }
    }
    EXPECT_EQ(logs.size(), RollingFileLogImpl::kRetainedFiles);
    for (const auto& file : logs) {
        // The limit holds for finished files as well as the current one, so the roll must happen
        // before the write that would exceed it.
        EXPECT_LE(fs::file_size(file), options.max_file_size) << file;
        for (const auto& line : ReadLines(file)) {
            EXPECT_TRUE(std::regex_match(line, kFileLine)) << file << ": " << line;
        }
    }
    // The newest events are in the current file, the oldest were deleted.
    const auto current = FileLines();
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(Body(current.back()), "Roll.Test: " + EventText(39));
    for (const auto& file : logs) {
        for (const auto& line : ReadLines(file)) {
            EXPECT_NE(Body(line), "Roll.Test: " + EventText(0));
        }
    }
}

TEST_F(RollingFileLogTest, NothingIsWrittenAfterDispose) {
    auto& logger = Create(level_enum::trace);
    logger.Log(level_enum::info, "T", "before");
    // TearDown() disposes the same logger again, so Dispose() has to tolerate a second call.
    logger.Dispose();
    logger.Log(level_enum::info, "T", "after");
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Body(lines[0]), "T: before");
}

TEST_F(RollingFileLogTest, StaleDisposeDoesNotSilenceANewerLog) {
    RollingFileLogOptions quiet;
    quiet.debugger_output = nullptr;
    auto first = RollingFileLogImpl::Create(path_, level_enum::trace, false, quiet);
    auto& second = Create(level_enum::trace);
    // The first logger is disposed after the second took over. Dispose() must therefore end only
    // its own pipeline, not whichever is current.
    first->Dispose();
    second.Log(level_enum::info, "T", "still here");
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Body(lines[0]), "T: still here");
}

TEST_F(RollingFileLogTest, ThroughTheFacade) {
    auto& logger = Create(level_enum::trace);
    Testing::ScopedLoggerImpl guard(logger_);
    UiCommon::Logger::Log(level_enum::warn, "careful", "Validate");
    (void)logger;
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Code(lines[0]), "WRN");
    // The facade builds the tag from the caller's folder and file name without extension, so
    // moving or renaming this source changes the expected text here and in the next test.
    EXPECT_EQ(Body(lines[0]), "tests.RollingFileLogImplTests: Validate() careful");
}

// The facade's early drop follows the pipeline's level as it is now: a newer pipeline with
// another level, or none, changes what the installed logger's gate lets through at once.
TEST_F(RollingFileLogTest, TheFacadeFollowsTheLevelOfTheInstalledPipeline) {
    auto& first = Create(level_enum::info);
    Testing::ScopedLoggerImpl guard(logger_);
    using UiCommon::Logger;
    EXPECT_FALSE(Logger::IsEnabled(level_enum::debug));
    // Without a level argument the facade logs at debug: the info pipeline drops this call, and
    // the debug pipeline lets the same form through below.
    Logger::Log("dropped");

    RollingFileLogOptions quiet;
    quiet.debugger_output = nullptr;
    // This logger is never installed in the facade, which still holds the first one; creating it
    // is enough to open the gate.
    auto verbose = RollingFileLogImpl::Create(path_, level_enum::debug, false, quiet);
    EXPECT_TRUE(Logger::IsEnabled(level_enum::debug));
    Logger::Log("kept");

    verbose->Dispose();
    // Disposing the newest pipeline does not bring the earlier info pipeline back, so even
    // critical is now disabled.
    EXPECT_FALSE(Logger::IsEnabled(level_enum::critical));
    Logger::Log(level_enum::critical, "after the pipeline went");
    (void)first;

    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Body(lines[0]), "tests.RollingFileLogImplTests: TestBody() kept");
}

TEST_F(RollingFileLogTest, EightThreadsLeaveWholeLinesOnly) {
    auto& logger = Create(level_enum::trace);
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The latch releases the threads together, so their writes really overlap instead of
            // running one after another.
            start.arrive_and_wait();
            for (int i = 0; i < kLines; ++i) {
                logger.Log(level_enum::info, "T",
                           "thread " + std::to_string(t) + " line " + std::to_string(i) +
                               std::string(40, 'x'));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const auto lines = FileLines();
    // 8 threads times 200 lines make 1600. Only the current file is read, so this count also
    // relies on the default size limit not causing a roll.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    // The single \d for the thread fits the numbers 0 to 7; more than ten threads would need a
    // wider pattern.
    const std::regex body(R"(T: thread \d line \d+x{40})");
    for (const auto& line : lines) {
        ASSERT_TRUE(std::regex_match(Body(line), body)) << line;
    }
}

TEST_F(RollingFileLogTest, MissingFolderIsCreated) {
    path_ = dir_ / "LocalCache" / "nested" / "linkdeck.log";
    Create(level_enum::trace).Log(level_enum::info, "T", "x");
    EXPECT_EQ(FileLines().size(), 1u);
}

TEST_F(RollingFileLogTest, UnwritableFileIsAbsorbed) {
    // A directory where the file should be: the file cannot be opened.
    fs::create_directories(path_);
    // A pointer, because the logger is assigned inside the macro's statement and used after it,
    // which a reference could not do.
    UiCommon::ILogger* logger = nullptr;
    ASSERT_NO_THROW(logger = &Create(level_enum::trace));
    EXPECT_NO_THROW(logger->Log(level_enum::info, "T", "dropped"));
    // Losing the file output must not cost the other one: the event still arrives in the debugger
    // stream.
    EXPECT_NE(debugger_.str().find("T: dropped"), std::string::npos);
}

TEST_F(RollingFileLogTest, FileLockedByAnotherOwnerGetsNoFileSink) {
    const std::string lock_path = path_.string() + ".lock";
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file description, so this descriptor conflicts with one the
    // logger opens even within the same process. That lets the test play the other owner.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // Creating and logging must both happen before the descriptor is closed, since closing it
    // releases the lock.
    Create(level_enum::trace).Log(level_enum::info, "T", "not in the file");
    ::close(fd);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_NE(debugger_.str().find("not in the file"), std::string::npos);
}

}  // namespace
}  // namespace Brindlewave::Utils
