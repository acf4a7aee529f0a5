// The foreground/background switcher on fakes of the controller, the companion's launcher,
// process killer and reconnector, with in-memory pipes and a manual default clock.

#include "LinkdeckUniversalClient/Background/FgBgSwitcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BackgroundFakes.h"
#include "Common/Testing/RecordingLogger.h"
#include "MemoryDuplexPipe.h"
#include "plat/Clock.h"
#include "plat/appmodel/ApiInformation.h"
#include "plat/appmodel/LocalSettings.h"

namespace LinkdeckUniversalClient::Background {
namespace {

using Brindlewave::Testing::MemoryDuplexPipe;
using Brindlewave::UiCommon::level_enum;
using LinkdeckPwa::Feature;
using Testing::Await;
using Testing::Journal;
using namespace std::chrono_literals;

// Stands in for the background task controller. A recorded call adds its entry before anything can
// fail, so a refused start or a missing id still shows in the journal. The journal is held by
// reference and must live as long as calls are made.
class FakeController final : public LinkdeckSession::Background::IBackgroundTaskController {
public:
    explicit FakeController(Journal& journal) : journal_(journal) {}
    // A value of -1 makes GetProcessId throw instead of returning it.
    std::int32_t pid = 7;
    bool startFails = false;

    plat::Task<void> Start() override {
        journal_.Add("Start");
        // Thrown within a coroutine, so the failure travels in the returned task to whoever awaits
        // it.
        if (startFails) {
            throw plat::InvalidOperationException("start refused");
        }
        co_return;
    }
    plat::Task<void> Send(plat::ValueSet) override { co_return; }
    plat::Task<void> Stop() override {
        journal_.Add("Stop");
        co_return;
    }
    plat::Task<std::int32_t> GetProcessId() override {
        journal_.Add("GetProcessId");
        if (pid == -1) {
            throw plat::Exception("no process id");
        }
        co_return pid;
    }
    plat::Task<bool> RegisterStartupTaskSafely() override {
        journal_.Add("RegisterStartupTaskSafely");
        co_return true;
    }

private:
    Journal& journal_;
};

// The companion's side and the hands-free registrations, each call one journal entry.
class FakeCompanion final : public LinkdeckSession::DesktopProcess::IDesktopProcessLauncher,
                            public LinkdeckSession::Win32IpcUtils::IWin32IpcUtils,
                            public AppService::IDesktopPipeReconnector,
                            public IHandsfreeTaskRegistrator {
public:
    explicit FakeCompanion(Journal& journal) : journal_(journal) {}

    plat::Task<void> LaunchAsync(std::optional<std::string> groupId) override {
        // A missing group reads as empty: no value gives LaunchAsync(), the value quit gives
        // LaunchAsync(quit).
        journal_.Add("LaunchAsync(" + groupId.value_or("") + ")");
        co_return;
    }
    // Not recorded, so a launch report would not show up in the expected lists.
    void OnLaunched(bool) override {}
    plat::Task<void> KillProcess(std::int32_t processId) override {
        journal_.Add("KillProcess(" + std::to_string(processId) + ")");
        co_return;
    }
    void Cancel() override { journal_.Add("Cancel"); }
    void Reconnect() override { journal_.Add("Reconnect"); }
    plat::Task<void> RegisterHandsfreeTasks(bool useCallApi) override {
        journal_.Add(std::string("RegisterHandsfreeTasks(") + (useCallApi ? "true" : "false") + ")");
        co_return;
    }

private:
    Journal& journal_;
};

// Controller and companion write to one journal_, so a test can compare the order of calls across
// both. Tests change features, pipes or fakes first and build the switcher afterwards with
// MakeSwitcher.
class SwitcherTest : public ::testing::Test {
protected:
    // These features are on and the worker approved at the start; a test turns off what it wants
    // to see left out.
    SwitcherTest() {
        for (const auto feature : {Feature::BackgroundWorker, Feature::Handsfree, Feature::DesktopProcess}) {
            updater_->Set(feature, true);
        }
        build_->SetBackgroundApproved(true);
    }

    // Uses the members as they are at the time of the call, so a test may replace controller_ or
    // companion_ beforehand. companion_ fills four of the services, and each pipe is passed as the
    // first end of its pair.
    [[nodiscard]] std::shared_ptr<FgBgSwitcher> MakeSwitcher() {
        FgBgSwitcher::Services services;
        services.backgroundManager = controller_;
        services.settingsUpdater = updater_;
        services.handsfreeTaskRegistrator = companion_;
        services.handsfreeConfig = std::make_shared<LinkdeckSession::Handsfree::HandsfreeConfig>(api_, false);
        services.desktopProcessLauncher = companion_;
        services.win32IpcUtils = companion_;
        services.reconnector = companion_;
        services.lifecyclePipe = lifecycle_;
        services.desktopPipe = desktop_;
        services.buildSettings = build_;
        return std::make_shared<FgBgSwitcher>(std::move(services));
    }
    [[nodiscard]] std::vector<std::string> Entries() const { return journal_.Entries(); }
    [[nodiscard]] bool Logged(level_enum level, const std::string& text) const {
        const auto lines = log_->Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const auto& logged) {
            return logged.level == level && logged.line.ends_with(text);
        });
    }
    // The texts logged under the switch's member name, in order.
    [[nodiscard]] std::vector<std::string> SwitchLines() const {
        std::vector<std::string> texts;
        // Has to match the logged member name letter for letter, spelling included.
        const std::string prefix = "WaitForSwitchToFgAndLaunchDekstopProcess()";
        for (const auto& text : log_->Texts()) {
            if (text.starts_with(prefix)) {
                // The extra 1 skips the space after the name: a line ending in "() done" gives
                // "done". A line that is the bare name gives an empty text; without the size
                // check, substr would throw there because its start lies past the end.
                texts.push_back(text.size() > prefix.size() ? text.substr(prefix.size() + 1) : "");
            }
        }
        return texts;
    }

    plat::appmodel::LinuxApiInformation api_;  // the calls contract at its newest: the call API is used
    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>();
    // Installs clock_ as the default, so the timeouts below pass when a test advances it and not
    // by waiting. clock_ must be declared before it.
    plat::ScopedDefaultClock defaultClock_{clock_};
    plat::appmodel::ScopedLocalSettings store_;
    Brindlewave::Testing::ScopedRecordingLogger log_;
    Journal journal_;
    std::shared_ptr<FakeController> controller_ = std::make_shared<FakeController>(journal_);
    std::shared_ptr<FakeCompanion> companion_ = std::make_shared<FakeCompanion>(journal_);
    std::shared_ptr<Testing::FakeSettingsUpdater> updater_ = std::make_shared<Testing::FakeSettingsUpdater>();
    std::shared_ptr<LinkdeckSession::LocalSettings::BuildConfigurationSettings> build_ =
        std::make_shared<LinkdeckSession::LocalSettings::BuildConfigurationSettings>();
    // Both ends of each pair live: an end raises its state changes through its peer.
    std::pair<std::shared_ptr<MemoryDuplexPipe>, std::shared_ptr<MemoryDuplexPipe>> lifecyclePair_ =
        MemoryDuplexPipe::CreatePair();
    std::pair<std::shared_ptr<MemoryDuplexPipe>, std::shared_ptr<MemoryDuplexPipe>> desktopPair_ =
        MemoryDuplexPipe::CreatePair();
    std::shared_ptr<MemoryDuplexPipe> lifecycle_ = lifecyclePair_.first;
    std::shared_ptr<MemoryDuplexPipe> desktop_ = desktopPair_.first;
};

TEST_F(SwitcherTest, StartingTheWorkerFollowsTheFeatures) {
    struct Case {
        bool worker;
        bool approved;
        bool handsfree;
        bool desktop;
        std::vector<std::string> calls;
    };
    // The worker needs both its feature and the approval: the last row has the feature on but no
    // approval and ends in the startup registration, like the rows with it off. The enabled rows
    // must stay in front, because log_ collects over all passes and the disabled message, once
    // written, would be found by each later check.
    const std::vector<Case> cases{
        {true, true, true, true, {"RegisterHandsfreeTasks(true)", "LaunchAsync(quit)", "Start"}},
        {true, true, false, false, {"Start"}},
        {false, true, false, true, {"LaunchAsync(quit)", "RegisterStartupTaskSafely"}},
        {false, true, false, false, {"RegisterStartupTaskSafely"}},
        {true, false, true, false, {"RegisterHandsfreeTasks(true)", "RegisterStartupTaskSafely"}},
    };
    for (const auto& c : cases) {
        // A journal for each pass, with both fakes rebuilt on it, so the calls of one case do not
        // run into the next.
        Journal journal;
        controller_ = std::make_shared<FakeController>(journal);
        companion_ = std::make_shared<FakeCompanion>(journal);
        updater_->Set(Feature::BackgroundWorker, c.worker);
        updater_->Set(Feature::Handsfree, c.handsfree);
        updater_->Set(Feature::DesktopProcess, c.desktop);
        build_->SetBackgroundApproved(c.approved);
        Await(MakeSwitcher()->StartBackgroundTask());
        EXPECT_EQ(journal.Entries(), c.calls) << c.worker << c.approved << c.handsfree << c.desktop;
        EXPECT_EQ(Logged(level_enum::debug,
                         "Background worker is disabled. Do not start BG task, but do try register startup task."),
                  !(c.worker && c.approved));
    }
}

// Both operations finish normally although the controller throws; the cause is found in the
// warning alone. With no id the kill ends before the companion is asked.
TEST_F(SwitcherTest, FailuresOfStartStopAndKillOnlyReachTheLog) {
    controller_->startFails = true;
    controller_->pid = -1;
    const auto switcher = MakeSwitcher();
    EXPECT_NO_THROW(Await(switcher->StartBackgroundTask()));
    EXPECT_NO_THROW(Await(switcher->KillBackgroundTaskProcess()));
    EXPECT_TRUE(Logged(level_enum::warn, "StartBackgroundTask() failed starting background worker, cause: 'start refused'"));
    EXPECT_TRUE(Logged(level_enum::warn,
                       "KillBackgroundTaskProcess() failed killing background worker process, cause: 'no process id'"));
}

// The pipes are connected from the start, so the clock need not move. The launch is renewed first,
// the worker is asked to stop, and then its id is read and that process is killed.
TEST_F(SwitcherTest, SwitchInTimeStopsTheWorkerThenEndsItsProcess) {
    Await(MakeSwitcher()->WaitForSwitchToFgAndLaunchDekstopProcess());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Cancel", "Reconnect", "Stop", "GetProcessId", "KillProcess(7)"}));
    EXPECT_EQ(SwitchLines(),
              (std::vector<std::string>{"", "after initiating desktop process launch, before waiting for app service connection",
                                        "after wait for app service, before stop bg task",
                                        "after stop background task, before bg task process kill", "done"}));
}

TEST_F(SwitcherTest, NoWorkerIdIsLoggedAndTheSwitchGoesOn) {
    controller_->pid = -1;
    Await(MakeSwitcher()->WaitForSwitchToFgAndLaunchDekstopProcess());
    EXPECT_TRUE(Logged(level_enum::warn,
                       "KillBackgroundTaskProcess() failed killing background worker process, cause: 'no process id'"));
    EXPECT_EQ(SwitchLines().back(), "done");
}

TEST_F(SwitcherTest, WithoutAConnectionIn10SecondsTheProcessIsEndedBeforeTheRelaunchAndTheUnboundedWait) {
    lifecycle_->SetConnected(false);
    // Only the task is kept. The shared_ptr from MakeSwitcher is gone after this statement, so the
    // running switch must keep alive what it still uses.
    const auto switching = MakeSwitcher()->WaitForSwitchToFgAndLaunchDekstopProcess();
    // Waits until Cancel and Reconnect are recorded, so the clock is not moved before the switch
    // has got that far.
    ASSERT_TRUE(journal_.WaitForCount(2));
    // One millisecond short of the limit: still two entries.
    clock_->Advance(9999ms);
    EXPECT_EQ(Entries().size(), 2U);

    // This completes 9999 + 1 = 10000 ms. Four more entries follow, which makes six: the id is
    // read, the process killed and the companion cancelled and reconnected. No Stop appears, as
    // this path goes straight to the kill.
    clock_->Advance(1ms);
    ASSERT_TRUE(journal_.WaitForCount(6));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Cancel", "Reconnect", "GetProcessId", "KillProcess(7)", "Cancel",
                                                   "Reconnect"}));
    // The second wait has no limit: an hour on the clock does not end it, but the connection does.
    clock_->Advance(1h);
    EXPECT_FALSE(switching.IsCompleted());

    lifecycle_->SetConnected(true);
    Await(switching);
    EXPECT_EQ(SwitchLines(),
              (std::vector<std::string>{"", "after initiating desktop process launch, before waiting for app service connection",
                                        "got a timeout after waiting for app service - trying to recover by killing bg task",
                                        "reconnecting desktop process",
                                        "before waiting for app service once more - might have released win32 procedure",
                                        "after app service", "done"}));
}

// With the feature off, a disconnected companion pipe must not hold the wait up. The lifecycle
// pipe stays connected throughout, so the waiting seen here comes from desktop_.
TEST_F(SwitcherTest, TheCompanionsConnectionIsAwaitedOnlyWithDesktopProcess) {
    desktop_->SetConnected(false);
    updater_->Set(Feature::DesktopProcess, false);
    Await(MakeSwitcher()->WaitForAppServiceConnection());

    updater_->Set(Feature::DesktopProcess, true);
    const auto waiting = MakeSwitcher()->WaitForAppServiceConnection();
    EXPECT_FALSE(waiting.IsCompleted());
    desktop_->SetConnected(true);
    Await(waiting);
}

// The renewed launch of the companion does not depend on the worker, so these two entries remain.
TEST_F(SwitcherTest, DisabledWorkerIsNeitherStoppedNorKilled) {
    updater_->Set(Feature::BackgroundWorker, false);
    Await(MakeSwitcher()->WaitForSwitchToFgAndLaunchDekstopProcess());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Cancel", "Reconnect"}));
}

}  // namespace
}  // namespace LinkdeckUniversalClient::Background
