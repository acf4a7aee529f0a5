// The background task controller on fakes of the task registrations, the pipe and the feature
// switches, with the worker state in in-memory local settings.

#include "LinkdeckUniversalClient/Background/BackgroundTaskController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BackgroundFakes.h"
#include "BackgroundWork/Settings/BackgroundStateSettings.h"
#include "Common/Testing/RecordingLogger.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/ioc/TypeName.h"

namespace BackgroundWork::Tasks {
// Left empty because the tests use it for its name: TypeName turns it into the entry point text
// that the expected journal entries end with.
class BackgroundTask {};
}  // namespace BackgroundWork::Tasks

namespace LinkdeckUniversalClient::Background {
namespace {

using LinkdeckPwa::Feature;
using Testing::Await;
using Testing::TriggerAnswer;
using Brindlewave::UiCommon::level_enum;

const std::string kClose = "AppCloseWorker";
const std::string kStartup = "StartupWorker";

// Holds one controller wired to fakes. Members are initialised in declaration order and destroyed
// in reverse, so the settings store and the log recorder exist before the objects that may use
// them, and controller_ comes last since Make takes the five members above it.
class ControllerTest : public ::testing::Test {
protected:
    // The starting point is a worker that is switched on and approved. Feature::Startup is not set
    // here, so tests whose result depends on it set it themselves.
    ControllerTest() {
        updater_->Set(Feature::BackgroundWorker, true);
        build_->SetBackgroundApproved(true);
        build_->SetStartupApproved(true);
    }

    [[nodiscard]] bool Logged(const std::string& text) const {
        const auto texts = log_->Texts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    [[nodiscard]] bool Called(const std::string& entry) const { return tasks_->journal.Has(entry); }
    // Takes the registration of the close worker's application trigger, with its entry point, as
    // the sign that a start was attempted. What the trigger then answered plays no part.
    [[nodiscard]] bool StartRan() const {
        return Called("RegisterAppTriggerTask(" + kClose + "," + plat::ioc::TypeName<BackgroundWork::Tasks::BackgroundTask>() + ")");
    }

    plat::appmodel::ScopedLocalSettings store_;
    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<Testing::FakeTaskController> tasks_ = std::make_shared<Testing::FakeTaskController>();
    // Writes into the journal of tasks_, so task calls and pipe calls end up in one list; tasks_
    // must therefore be declared first.
    std::shared_ptr<Testing::FakeStreamPipe> pipe_ = std::make_shared<Testing::FakeStreamPipe>(tasks_->journal);
    std::shared_ptr<BackgroundWork::Settings::BackgroundStateSettings> state_ =
        std::make_shared<BackgroundWork::Settings::BackgroundStateSettings>();
    std::shared_ptr<Testing::FakeSettingsUpdater> updater_ = std::make_shared<Testing::FakeSettingsUpdater>();
    std::shared_ptr<LinkdeckSession::LocalSettings::BuildConfigurationSettings> build_ =
        std::make_shared<LinkdeckSession::LocalSettings::BuildConfigurationSettings>();
    std::shared_ptr<BackgroundTaskController> controller_ =
        BackgroundTaskController::Make(pipe_, tasks_, state_, updater_, build_);
};

enum class Flags { None, Close, Startup, Both };

// One row gives the state before the call, the argument and the feature switch, then the result
// and what must have changed. Example: Close, registered, silent pipe, restart wanted, worker on:
// the flag is cleared, the worker is stopped and started, and the result is true.
struct VerifyCase {
    Flags flags;
    bool registered;  // the platform still lists both workers
    bool pipeAnswers;
    bool restart;
    bool workerEnabled;
    bool expected;
    bool flagsKept;   // otherwise both are false afterwards
    bool restarted;   // stop and start ran
};

class VerifyCommunicationStateTest : public ControllerTest,
                                     public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyCommunicationStateTest, AnswersClearsAndRestartsAsTheStateDemands) {
    const auto& c = GetParam();
    const bool close = c.flags == Flags::Close || c.flags == Flags::Both;
    const bool startup = c.flags == Flags::Startup || c.flags == Flags::Both;
    state_->SetActiveCloseTaskWorker(close);
    state_->SetActiveStartupTaskWorker(startup);
    tasks_->SetRegistered(kClose, c.registered);
    tasks_->SetRegistered(kStartup, c.registered);
    pipe_->answers = c.pipeAnswers;
    updater_->Set(Feature::BackgroundWorker, c.workerEnabled);

    EXPECT_EQ(Await(controller_->VerifyCommunicationState(c.restart)), c.expected);

    // A flag can survive only where it was set, hence the `&&`: for Flags::Close with flagsKept
    // the startup flag still has to be false.
    EXPECT_EQ(state_->ActiveCloseTaskWorker(), c.flagsKept && close);
    EXPECT_EQ(state_->ActiveStartupTaskWorker(), c.flagsKept && startup);
    EXPECT_EQ(Called("UnregisterTask(" + kClose + ")"), c.restarted);
    // With the feature off a restart goes as far as the stop. In the row with Both, a silent pipe
    // and the worker off, the old task is unregistered, nothing is started and the result is
    // false.
    EXPECT_EQ(StartRan(), c.restarted && c.workerEnabled);
    // Asking the pipe needs a set flag and a task the platform lists. If either is missing the
    // worker counts as gone without a wait, even where the pipe would have answered.
    EXPECT_EQ(Called("WaitAvailable"), c.flags != Flags::None && c.registered);
    // A false result after a requested restart means the start did not happen, so this line must
    // be absent then.
    EXPECT_EQ(Logged("NOT Restarting bg task"), !c.expected && !c.restart);
    if (c.flags != Flags::None && !c.registered) {
        EXPECT_TRUE(Logged("IsTaskActive() inactive state detected. active: True registered: False, task name: "));
    }
}

// The inputs of the first two rows differ in `restart` alone: with no flag set the answer is false
// without it, and true with it because the worker is started anew.
INSTANTIATE_TEST_SUITE_P(
    Table, VerifyCommunicationStateTest,
    ::testing::Values(
        //        flags          reg    pipe   restart worker  result kept   restarted
        VerifyCase{Flags::None, true, true, false, true, false, false, false},
        VerifyCase{Flags::None, true, true, true, true, true, false, true},
        VerifyCase{Flags::None, false, false, true, false, false, false, true},
        VerifyCase{Flags::Close, true, true, false, true, true, true, false},
        VerifyCase{Flags::Close, true, false, false, true, false, false, false},
        VerifyCase{Flags::Close, false, true, false, true, false, false, false},
        VerifyCase{Flags::Close, true, false, true, true, true, false, true},
        VerifyCase{Flags::Startup, true, true, true, true, true, true, false},
        VerifyCase{Flags::Startup, false, true, true, true, true, false, true},
        VerifyCase{Flags::Both, true, false, true, false, false, false, true},
        VerifyCase{Flags::Both, true, true, false, true, true, true, false}));

struct StartCase {
    TriggerAnswer answer;
    bool started;
    std::string logged;
};

class StartResultTest : public ControllerTest, public ::testing::WithParamInterface<StartCase> {};

// CurrentlyRunning counts as success because a worker is there. NoTrigger differs from a bad
// answer: the registration itself yields nothing to request, so the log names the failed task and
// no RequestAsync result.
TEST_P(StartResultTest, OnlyAllowedAndCurrentlyRunningCountAsStarted) {
    tasks_->answer = GetParam().answer;
    // No worker alive: the answer is the restart's start.
    EXPECT_EQ(Await(controller_->VerifyCommunicationState(true)), GetParam().started);
    EXPECT_TRUE(Logged(GetParam().logged));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StartResultTest,
    ::testing::Values(StartCase{TriggerAnswer::Allowed, true, "Start - End: RequestAsync returned Allowed"},
                      StartCase{TriggerAnswer::CurrentlyRunning, true,
                                "Start - End: RequestAsync returned CurrentlyRunning"},
                      StartCase{TriggerAnswer::UnknownError, false,
                                "Start - End: RequestAsync returned UnknownError"},
                      StartCase{TriggerAnswer::NoTrigger, false, "Failed registering task: AppCloseWorker"}));

// Covers the removal path: the feature is off while a startup task is still registered. Whether it
// runs is decided by its flag, its registration and the pipe's answer together, so changing the
// pipe alone switches between the waiting and the plain unregistration.
TEST_F(ControllerTest, SwitchedOffStartupTaskIsUnregisteredWaitingOnlyWhileItRuns) {
    struct Case {
        bool pipeAnswers;  // with its flag set and registered: it runs
        bool waitEnds;
        std::string call;
        level_enum level;
        std::string line;
    };
    // In the second row the wait ends without the task ending: that costs a warning, yet the call
    // still returns true and the task still counts as unregistered.
    const Case cases[] = {
        {true, true, "UnregisterTaskAndWait(" + kStartup + ",0)", level_enum::debug, "Task: StartupWorker finished teardown"},
        {true, false, "UnregisterTaskAndWait(" + kStartup + ",0)", level_enum::warn, "BG task not terminated"},
        {false, true, "UnregisterTask(" + kStartup + ")", level_enum::debug,
         "Task: StartupWorker isn't running right now, just unregister."},
    };
    updater_->Set(Feature::Startup, false);
    for (const auto& c : cases) {
        // A recorder for each pass: with a shared one, the closing line of an earlier pass would
        // satisfy the checks of a later one.
        Brindlewave::Testing::ScopedRecordingLogger log;
        auto tasks = std::make_shared<Testing::FakeTaskController>();
        auto pipe = std::make_shared<Testing::FakeStreamPipe>(tasks->journal);
        tasks->SetRegistered(kStartup, true);
        tasks->waitEnds = c.waitEnds;
        pipe->answers = c.pipeAnswers;
        // state_ is shared by the passes, so the flag is set again each time instead of relying on
        // what the previous pass left.
        state_->SetActiveStartupTaskWorker(true);
        auto controller = BackgroundTaskController::Make(pipe, tasks, state_, updater_, build_);

        EXPECT_TRUE(Await(controller->RegisterStartupTaskSafely()));

        EXPECT_TRUE(tasks->journal.Has(c.call)) << c.call;
        const auto lines = log->Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& logged) {
            return logged.level == c.level && logged.line.ends_with(c.line);
        })) << c.line;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& logged) {
            return logged.line.ends_with("Task: StartupWorker is unregistered");
        }));
    }
}

// Feature and approval are both needed. When one is missing, the call still returns true, since
// having nothing to register is not a failure.
TEST_F(ControllerTest, StartupTaskIsRegisteredOnlyWhenFeatureAndApprovalAllowIt) {
    struct Case {
        bool feature;
        bool approved;
        bool registers;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        auto tasks = std::make_shared<Testing::FakeTaskController>();
        updater_->Set(Feature::Startup, c.feature);
        build_->SetStartupApproved(c.approved);
        auto controller = BackgroundTaskController::Make(pipe_, tasks, state_, updater_, build_);
        EXPECT_TRUE(Await(controller->RegisterStartupTaskSafely()));
        EXPECT_EQ(tasks->journal.Has("RegisterSystemTriggerTask(SessionConnected," + kStartup + "," +
                                     plat::ioc::TypeName<BackgroundWork::Tasks::BackgroundTask>() + ")"),
                  c.registers)
            << c.feature << c.approved;
    }
}

TEST_F(ControllerTest, ThrowingTaskControllerGivesFalseAndTheErrorLine) {
    tasks_->throwOnLookUp = true;
    EXPECT_FALSE(Await(controller_->RegisterStartupTaskSafely()));
    const auto lines = log_->Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.level == level_enum::err && line.line.ends_with("Exception: registrations unreadable");
    }));
}

TEST_F(ControllerTest, ProcessIdIsTheWorkersOrFailsWithoutOne) {
    // The message is compared as well as the type, so the exception is caught by hand; ADD_FAILURE
    // marks the test failed if nothing was thrown.
    try {
        (void)Await(controller_->GetProcessId());
        ADD_FAILURE() << "no failure";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "no process id");
    }
    EXPECT_TRUE(Logged("No process Id."));
    state_->SetBackgroundTaskPid(4242);
    EXPECT_EQ(Await(controller_->GetProcessId()), 4242);
}

TEST_F(ControllerTest, OnlyAStartupChangeTouchesTheRegistration) {
    // GetProcessId serves below as the marker that the queue has drained, and it throws without a
    // stored id.
    state_->SetBackgroundTaskPid(7);
    updater_->Set(Feature::Startup, true);
    for (int f = 0; f <= static_cast<int>(Feature::Startup); ++f) {
        if (f != static_cast<int>(Feature::Startup)) {
            updater_->Raise(static_cast<Feature>(f));
        }
    }
    // The lock serves in arrival order: once this answers, anything queued before it ran.
    (void)Await(controller_->GetProcessId());
    // GetProcessId leaves no entry of its own, so the journal shows the effect of the raised
    // changes alone.
    EXPECT_TRUE(tasks_->journal.Entries().empty());

    updater_->Raise(Feature::Startup);
    (void)Await(controller_->GetProcessId());
    EXPECT_EQ(tasks_->journal.Entries(),
              (std::vector<std::string>{"IsRegistered(" + kStartup + ")",
                                        "RegisterSystemTriggerTask(SessionConnected," + kStartup + "," +
                                            plat::ioc::TypeName<BackgroundWork::Tasks::BackgroundTask>() + ")"}));
}

// Four operations are queued while the first one is held, then released together. Their log lines
// must come out without interleaving and in the order of the calls.
TEST_F(ControllerTest, SendStopAndStartupChangeRunOneAfterAnotherInArrivalOrder) {
    updater_->Set(Feature::Startup, true);
    state_->SetActiveCloseTaskWorker(true);
    tasks_->SetRegistered(kClose, true);
    state_->SetBackgroundTaskPid(7);
    // Without this option SetResult could run the waiting operations inside the call, on the
    // test's thread.
    plat::TaskCompletionSource<void> gate(plat::TaskCreationOptions::RunContinuationsAsynchronously);
    tasks_->HoldFirstLookUp(gate);

    plat::ValueSet message;
    message.Insert("__type", plat::Value(std::int32_t{0}));
    const auto send = controller_->Send(message);
    const auto stop = controller_->Stop();
    updater_->Raise(Feature::Startup);
    // Raise returns no task to wait for. This call is queued behind the change, so its end shows
    // that the change has been handled.
    const auto last = controller_->GetProcessId();
    gate.SetResult();

    Await(send);
    Await(stop);
    EXPECT_EQ(Await(last), 7);

    std::vector<std::string> order;
    for (const auto& text : log_->Texts()) {
        for (const char* mark : {"Send - Begin", "Send - End", "Stop - Begin", "Stop - End",
                                 "Task seems already registered."}) {
            if (text.ends_with(mark)) {
                order.emplace_back(mark);
            }
        }
    }
    // Stop registers the startup task again; the startup change then finds it registered.
    EXPECT_EQ(order, (std::vector<std::string>{"Send - Begin", "Send - End", "Stop - Begin", "Stop - End",
                                               "Task seems already registered."}));
    EXPECT_TRUE(Called("SendMessage(1)"));
}

}  // namespace
}  // namespace LinkdeckUniversalClient::Background
