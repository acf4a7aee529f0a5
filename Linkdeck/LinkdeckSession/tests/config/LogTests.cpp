/*
 * Follows the log settings from the signed configuration to the places that use them: the app's
 * log file, the core log and a process at the other end of a pipe. The first fixture runs the
 * start-up steps in order and then reads the files written to the cache folder. The second runs a
 * real event loop as the UI thread and raises connection changes from another thread, so that
 * LogLevelNotifier has to change threads before it sends. Both replace global objects, the logger
 * or the main-thread dispatcher, and clean up after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/DirectDispatcher.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/AppModel/PackageVersionProvider.h"
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"
#include "LinkdeckSession/Configuration/ExternalConfigInitializer.h"
#include "LinkdeckSession/Log/LogLevelNotifier.h"
#include "LinkdeckSession/Log/LogLevelProvider.h"
#include "LinkdeckSession/Log/LoggerInitializer.h"
#include "StartupFixtures.h"
#include "corepwa/testing.h"
#include "plat/EventLoop.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ui/CoreDispatcher.h"

namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using LinkdeckSession::Configuration::ExternalConfigInitializer;
using LinkdeckSession::Log::LoggerInitializer;
using LinkdeckSession::Log::LogLevelNotifier;
using LinkdeckSession::Log::LogLevelProvider;
using LinkdeckSession::Testing::ReadText;
using LinkdeckSession::Testing::StartupScene;

// Bounds the wait for the UI loop, so a blocked loop fails the test instead of hanging it.
constexpr std::chrono::seconds kDeadline{20};

// Goes through the process's start-up order: signed configuration, then the log set-up.
class LoggerInitializerTest : public ::testing::Test {
protected:
    // Runs while guard_ is still alive, so the logger disposed of is the one in force at the
    // test's end. The core hook is static and may hold references to a test's local variables, so
    // the default has to be put back.
    ~LoggerInitializerTest() override {
        Logger::LoggerImpl()->Dispose();
        LoggerInitializer::SetCoreLogInitializer(LoggerInitializer::DefaultCoreLogInitializer());
        plat::corepwa::testing::ResetLog();
    }

    // The signed configuration must come first, as the level and the privacy flag are read from
    // the instance it puts in force.
    void StartLogging(std::string_view prefix) {
        ExternalConfigInitializer::Init();
        level_enum level{};
        bool disablePrivateLogs = false;
        LogLevelProvider::GetPersistentLogSettings(level, disablePrivateLogs);
        LoggerInitializer::Init(level, disablePrivateLogs, prefix);
    }

    [[nodiscard]] std::filesystem::path CacheFile(const std::string& name) const {
        return scene_.Root() / "LocalCache" / name;
    }

    StartupScene scene_;
    Brindlewave::Testing::ScopedLoggerImpl guard_{std::make_shared<Brindlewave::Testing::RecordingLogger>()};
};

// The signed file sets only the level, so the header shows level 1 as "debug" and the privacy flag
// at its default of True. Each prefix leads to a file of its own, and the header is its first
// line.
TEST_F(LoggerInitializerTest, BothFileNamesSitInTheLocalCacheFolderHeaderFirst) {
    scene_.InstallSignedFile("loglevel1");
    for (const std::string prefix : {"", "background."}) {
        SCOPED_TRACE(prefix);
        StartLogging(prefix);
        Logger::Log("after the header");
        const auto text = ReadText(CacheFile(prefix + "linkdeck.log"));
        const auto firstLine = text.substr(0, text.find('\n'));
        EXPECT_NE(firstLine.find("[FTL]"), std::string::npos) << firstLine;
        EXPECT_NE(firstLine.find("Init() version=" + Brindlewave::PackageVersionProvider::GetPackageVersion() +
                                 ",command line=" + LoggerInitializer::CommandLine() +
                                 ", log level=debug, disablePrivateLogs=True, boot time="),
                  std::string::npos)
            << firstLine;
        EXPECT_NE(text.find("after the header"), std::string::npos);
    }
}

// Without a signed file the level stays at 6, at which even a critical entry is dropped and the
// file is not created.
TEST_F(LoggerInitializerTest, WithoutASignedFileThereIsNoLogFile) {
    StartLogging("");
    Logger::Log(level_enum::critical, "nowhere");
    EXPECT_FALSE(std::filesystem::exists(CacheFile("linkdeck.log")));
}

// The "valid" file turns DisablePrivateLogs off at level debug, so the private value appears in
// clear, while a trace entry falls below the level.
TEST_F(LoggerInitializerTest, ADebugConfigurationWithPrivateLogsShowsPrivateValues) {
    scene_.InstallSignedFile("valid");
    StartLogging("");
    Logger::LogPrivate("alice@example.invalid");
    Logger::Log(level_enum::trace, "below the level");
    const auto text = ReadText(CacheFile("linkdeck.log"));
    EXPECT_NE(text.find("disablePrivateLogs=False"), std::string::npos);
    EXPECT_NE(text.find("alice@example.invalid"), std::string::npos);
    EXPECT_EQ(text.find("[redacted]"), std::string::npos);
    EXPECT_EQ(text.find("below the level"), std::string::npos);
}

// Calls Init directly, so the level and flag are the test's own and not those of a signed file.
// The hook's header must be the very text that goes into the log file.
TEST_F(LoggerInitializerTest, TheCoreLogHookGetsTheSettingsAndTheHeader) {
    struct Call {
        level_enum level;
        bool disablePrivateLogs;
        std::string prefix;
        std::string header;
    };
    std::vector<Call> calls;
    LoggerInitializer::SetCoreLogInitializer(
        [&](level_enum level, bool disablePrivateLogs, const std::string& prefix, const std::string& header) {
            calls.push_back({level, disablePrivateLogs, prefix, header});
        });
    LoggerInitializer::Init(level_enum::info, false, "background.");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].level, level_enum::info);
    EXPECT_FALSE(calls[0].disablePrivateLogs);
    EXPECT_EQ(calls[0].prefix, "background.");
    // With a start position of 0, rfind matches only at the beginning, which makes this a test for
    // a prefix.
    EXPECT_EQ(calls[0].header.rfind("version=", 0), 0u);
    EXPECT_NE(calls[0].header.find(", log level=info, disablePrivateLogs=False, boot time="), std::string::npos);
    EXPECT_NE(ReadText(CacheFile("background.linkdeck.log")).find(calls[0].header), std::string::npos);
}

// The core log takes the privacy flag the other way round: disablePrivateLogs true becomes
// enablePrivate false. Its settings carry a short header with the version, while the long one is
// written as a "[Logger]" entry.
TEST_F(LoggerInitializerTest, ByDefaultTheCoreLogGetsTheSameSettingsAndTheHeaderAsItsFirstEntry) {
    plat::corepwa::testing::ResetLog();
    LoggerInitializer::Init(level_enum::debug, true, "background.");
    const auto settings = plat::corepwa::testing::CurrentLogSettings();
    EXPECT_EQ(settings.level, static_cast<std::int32_t>(level_enum::debug));
    EXPECT_FALSE(settings.enablePrivate);
    EXPECT_EQ(settings.prefix, "background.");
    EXPECT_EQ(settings.header, "Linkdeck " + Brindlewave::PackageVersionProvider::GetPackageVersion());
    // CacheFile("") ends in a separator, and parent_path() removes it, leaving the folder itself.
    EXPECT_EQ(settings.folder, CacheFile("").parent_path().string());
    const auto lines = plat::corepwa::testing::WrittenLogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("[Logger] version=", 0) == 0 &&
               line.find(", log level=debug, disablePrivateLogs=True, boot time=") != std::string::npos;
    }));
}

// The level must be checked before the current logger is replaced, so that a failed Init leaves
// the old one working.
TEST_F(LoggerInitializerTest, AnUnsupportedLevelFailsAndKeepsTheLoggerInForce) {
    const auto before = Logger::LoggerImpl();
    EXPECT_THROW(LoggerInitializer::Init(static_cast<level_enum>(7), true, ""), plat::Exception);
    EXPECT_EQ(Logger::LoggerImpl(), before);
}

// A connectable pipe whose state changes the test raises from a thread of its own; it
// records what it was sent and whether the UI loop sent it.
class FakePipe final : public Brindlewave::Ipc::IIpcConnectableDuplexPipe {
public:
    explicit FakePipe(const plat::EventLoop& ui) : ui_(ui) {}

    // Called on the UI loop while the test reads from its own thread, hence the lock. The thread
    // is noted at the moment of the call, since it cannot be told afterwards.
    plat::Task<void> SendMessage(plat::ValueSet message) override {
        std::lock_guard lock(mutex_);
        sent_.push_back({std::move(message), ui_.HasThreadAccess()});
        return plat::CompletedTask();
    }
    plat::Task<plat::ValueSet> SendMessageWithResult(plat::ValueSet message) override {
        return plat::FromResult(std::move(message));
    }
    MessageReceivedEvent& MessageReceived() override { return received_; }
    ConnectionStateChangedEvent& ConnectionStateChanged() override { return changed_; }
    // Stays false even after a connect is raised, so the messages the tests expect have to be
    // prompted by the event alone.
    bool IsConnected() const override { return false; }

    // The join makes the call return only after the handlers have run. Several raises thus keep
    // their order, and whatever the handlers posted is already queued when DrainUi() adds its own
    // marker.
    void RaiseFromPipeThread(bool connected) {
        std::thread([this, connected] { changed_.Raise(connected); }).join();
    }

    struct Sent {
        plat::ValueSet message;
        bool onUiThread;
    };
    [[nodiscard]] std::vector<Sent> SentMessages() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    const plat::EventLoop& ui_;
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
    MessageReceivedEvent received_;
    ConnectionStateChangedEvent changed_;
};

class LogLevelNotifierTest : public ::testing::Test {
protected:
    LogLevelNotifierTest() {
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(
            std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
                std::make_shared<plat::ui::CoreDispatcher>(ui_->Context())));
    }
    // The dispatcher is global, so it is pointed away from the UI loop before that loop shuts
    // down; later work would otherwise be sent to a stopped loop.
    ~LogLevelNotifierTest() override {
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(
            std::make_shared<Brindlewave::Threading::DirectDispatcher>());
        ui_->ShutdownGracefully().Wait();
    }

    // Everything posted to the UI loop before this call has run when it returns.
    void DrainUi() {
        plat::TaskCompletionSource<bool> drained;
        // The lambda holds its own copy, which completes the same task. If the deadline passes
        // first, a late run therefore does not touch a local variable that is gone.
        ui_->Post([drained]() mutable { drained.SetResult(true); });
        ASSERT_TRUE(drained.GetTask().WaitFor(kDeadline));
    }

    StartupScene scene_;
    std::shared_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("UI");
    // Keeps a reference to the loop, so ui_ has to be declared before it and destroyed after it.
    std::shared_ptr<FakePipe> pipe_ = std::make_shared<FakePipe>(*ui_);
    std::shared_ptr<LogLevelNotifier> notifier_ = std::make_shared<LogLevelNotifier>();
};

// Two connects and one disconnect give exactly two messages, so neither SetPipe nor the disconnect
// sends anything. Private is false because private logs are disabled by default.
TEST_F(LogLevelNotifierTest, EveryConnectSendsTheDefaultsFromTheUiThreadAndADisconnectNothing) {
    notifier_->SetPipe(pipe_);
    pipe_->RaiseFromPipeThread(true);
    pipe_->RaiseFromPipeThread(false);
    pipe_->RaiseFromPipeThread(true);
    DrainUi();

    const auto sent = pipe_->SentMessages();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& [message, onUiThread] : sent) {
        EXPECT_TRUE(onUiThread);
        ASSERT_EQ(message.Size(), 3u);
        EXPECT_EQ(message.At("class").AsString(), "log");
        EXPECT_EQ(message.At("LogLevel").Kind(), plat::ValueKind::Int32);
        EXPECT_EQ(message.At("LogLevel").AsInt32(), 6);
        EXPECT_EQ(message.At("Private").Kind(), plat::ValueKind::Bool);
        EXPECT_FALSE(message.At("Private").AsBool());
    }
}

// Private is the reverse of DisablePrivateLogs, which the "valid" file sets to false; hence true
// here.
TEST_F(LogLevelNotifierTest, TheSignedSettingsAreSent) {
    scene_.InstallSignedFile("valid");
    ExternalConfigInitializer::Init();
    notifier_->SetPipe(pipe_);
    pipe_->RaiseFromPipeThread(true);
    DrainUi();
    const auto sent = pipe_->SentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message.At("LogLevel").AsInt32(), 1);
    EXPECT_TRUE(sent[0].message.At("Private").AsBool());
}

// Sending without a pipe is not an exception: it leaves one entry at error level, after the one
// that SetPipe(nullptr) wrote.
TEST_F(LogLevelNotifierTest, WithoutAPipeSendingLogsPipeNotSet) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    notifier_->SetPipe(nullptr);
    notifier_->SendSettings(level_enum::debug, true);
    const auto lines = log->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, "SetPipe() Pipe not set");
    EXPECT_EQ(lines[1].level, level_enum::err);
    EXPECT_EQ(lines[1].line, "SendSettings() Pipe not set");
}

// Were the same pipe subscribed twice, one connect would send two messages. Setting another pipe
// must also drop the first subscription: the old pipe's count stays at 1 when it raises again, and
// only the new one receives a message.
TEST_F(LogLevelNotifierTest, SettingAPipeAgainOrAnotherOneSubscribesOnce) {
    notifier_->SetPipe(pipe_);
    notifier_->SetPipe(pipe_);
    pipe_->RaiseFromPipeThread(true);
    DrainUi();
    EXPECT_EQ(pipe_->SentMessages().size(), 1u);

    auto next = std::make_shared<FakePipe>(*ui_);
    notifier_->SetPipe(next);
    pipe_->RaiseFromPipeThread(true);
    next->RaiseFromPipeThread(true);
    DrainUi();
    EXPECT_EQ(pipe_->SentMessages().size(), 1u);
    EXPECT_EQ(next->SentMessages().size(), 1u);
}

TEST_F(LogLevelNotifierTest, ConnectionsAreLogged) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    notifier_->SetPipe(pipe_);
    pipe_->RaiseFromPipeThread(false);
    pipe_->RaiseFromPipeThread(true);
    DrainUi();
    const auto texts = log->Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SetPipe() Pipe set"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "OnConnectionStateChanged() Connected=False"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "OnConnectionStateChanged() Connected=True"), texts.end());
}

}  // namespace
