/*
 * Checks what the task registrators ask of a task controller, in which order, and how features and
 * the Windows version change that. A small rig joins the registrators to a recording controller
 * and fixed features, and the recorded lines are compared with an expected list. Two tests hold
 * back or fail the preparation step to see how waiting registrations and WaitReady behave. The
 * last one puts TaskController on an in-memory platform in place of the recording one, so that
 * entry points and refused access can be observed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Common/Os/WindowsVersion.h"
#include "Common/Testing/RecordingErrorReporting.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/Background/TaskController.h"
#include "LinkdeckUniversalClient/Background/HandsfreeTaskRegistrator.h"
#include "LinkdeckUniversalClient/Background/TaskRegistrator.h"
#include "RegistrationFakes.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/appmodel/NotificationTriggers.h"

namespace LinkdeckUniversalClient::Background {
namespace {

using namespace std::chrono_literals;
using Brindlewave::UiCommon::level_enum;
using LinkdeckPwa::Feature;
using Testing::FixedFeatures;
using Testing::RecordingTaskController;

// Real time, not a manual clock: a registration that hangs fails the test instead of blocking the
// run.
constexpr auto kDeadline = 20s;

template <typename T>
T Await(const plat::Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw plat::TimeoutException("the registration did not end in time");
    }
    return task.Get();
}

// Packs a version into one number with the major part from bit 48 and the build from bit 16; the
// parts between and below stay zero. Build 19041 (0x4A61) gives 0x000A00004A610000. A build above
// 65535 would spill into the next part.
constexpr std::uint64_t Windows10(std::uint64_t build) { return (10ULL << 48) | (build << 16); }
// Phone triggers exist from build 19042.
constexpr std::uint64_t kWithPhoneTriggers = Windows10(19045);
// The build right below the limit of 19042, so a comparison that is off by one is noticed.
constexpr std::uint64_t kWithoutPhoneTriggers = Windows10(19041);

// Wires both registrators to the same recording controller, so their calls form one list. The
// members are initialised in declaration order and the later ones use the earlier, so that order
// must not change.
struct Rig {
    // Without an init step a completed task is used, which makes the registrator ready at once.
    explicit Rig(std::set<Feature> features, TaskRegistrator::InitStep init = {})
        : controller(std::make_shared<RecordingTaskController>()),
          handsfree(std::make_shared<HandsfreeTaskRegistrator>(controller)),
          registrator(std::make_shared<TaskRegistrator>(
              TaskRegistrator::Services{controller, std::make_shared<FixedFeatures>(features),
                                        handsfree, true},
              init ? std::move(init) : [] { return plat::CompletedTask(); })) {}

    std::shared_ptr<RecordingTaskController> controller;
    std::shared_ptr<HandsfreeTaskRegistrator> handsfree;
    std::shared_ptr<TaskRegistrator> registrator;
};

// All three names are removed before the first is registered, so tasks left from before are
// replaced. The numbers are the phone trigger types as the recording controller prints them.
const std::vector<std::string> kHandsfreeRegistration = {
    "unregister CallOriginLookupTaskName",
    "unregister CallIncomingTaskName",
    "unregister CallDismissedTaskName",
    "register CallOriginLookupTaskName phone 4 repeating",
    "register CallIncomingTaskName phone 7 repeating",
    "register CallDismissedTaskName phone 6 repeating",
};

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using Operation = std::function<plat::Task<void>(TaskRegistrator&)>;

// Each case gets its own rig and version, runs one operation and compares the complete list, so an
// extra call fails as surely as a missing one.
TEST(TaskRegistrator, FeatureSetsDecideWhatIsRegisteredAndRemovedInOrder) {
    const Operation foreground = [](TaskRegistrator& r) {
        return r.RegisterForegroundTriggerTasks();
    };
    const Operation common = [](TaskRegistrator& r) { return r.RegisterCommonTriggerTasks(); };
    const Operation preInstall = [](TaskRegistrator& r) { return r.RegisterPreInstall(); };
    const Operation toast = [](TaskRegistrator& r) { return r.RegisterToastTask(); };
    const Operation unregisterAll = [](TaskRegistrator& r) {
        return r.UnregisterAllTriggerTasks();
    };
    const Operation unregisterForeground = [](TaskRegistrator& r) {
        return r.UnregisterForegroundTasks();
    };
    // The startup worker is registered out of process and names its entry point; the lines
    // starting with plain "register" have none.
    const std::string startup =
        "register-out StartupWorker system 7 BackgroundWork.Tasks.BackgroundTask";
    const std::vector<std::string> handsfreeRemoval = {"unregister CallOriginLookupTaskName",
                                                       "unregister CallIncomingTaskName",
                                                       "unregister CallDismissedTaskName"};
    struct Case {
        const char* what;
        Operation operation;
        std::set<Feature> features;
        std::uint64_t version;
        std::vector<std::string> calls;
    };
    // Hands-free tasks need the feature and the version: with build 19041 the third row is left
    // with InternetAvailable alone. Removal is looser: the last row removes the hands-free names
    // with no feature on and no phone triggers, while removing all includes them just when
    // hands-free is on. Sms brings the toast task in the common step but not in the pre-install
    // step.
    const std::vector<Case> cases = {
        {"foreground, all", foreground, {Feature::Handsfree, Feature::AppNotifications},
         kWithPhoneTriggers,
         Concat(kHandsfreeRegistration, {"register InternetAvailable system 6 repeating"})},
        {"foreground, hands-free only", foreground, {Feature::Handsfree}, kWithPhoneTriggers,
         kHandsfreeRegistration},
        {"foreground, no phone triggers", foreground,
         {Feature::Handsfree, Feature::AppNotifications}, kWithoutPhoneTriggers,
         {"register InternetAvailable system 6 repeating"}},
        {"foreground, nothing on", foreground, {Feature::Sms, Feature::WelcomeToast},
         kWithPhoneTriggers, {}},
        {"common, sms", common, {Feature::Sms}, kWithPhoneTriggers,
         {"register PushTask push", "register Toast toast"}},
        {"common, notifications", common, {Feature::AppNotifications}, kWithPhoneTriggers,
         {"register PushTask push", "register Toast toast"}},
        {"common, welcome toast", common, {Feature::WelcomeToast}, kWithPhoneTriggers,
         {"register Toast toast"}},
        {"common, nothing on", common, {Feature::Handsfree}, kWithPhoneTriggers, {}},
        {"toast, welcome toast", toast, {Feature::WelcomeToast}, kWithPhoneTriggers,
         {"register Toast toast"}},
        {"toast, nothing on", toast, {Feature::Handsfree}, kWithPhoneTriggers, {}},
        {"pre-install, welcome toast", preInstall, {Feature::WelcomeToast}, kWithPhoneTriggers,
         {startup, "register Toast toast"}},
        {"pre-install, sms", preInstall, {Feature::Sms}, kWithPhoneTriggers, {startup}},
        {"remove all, hands-free", unregisterAll, {Feature::Handsfree}, kWithPhoneTriggers,
         Concat(Concat({"unregister Toast", "unregister PushTask"}, handsfreeRemoval),
                {"unregister InternetAvailable"})},
        {"remove all, no hands-free", unregisterAll, {Feature::Sms}, kWithPhoneTriggers,
         {"unregister Toast", "unregister PushTask", "unregister InternetAvailable"}},
        {"remove foreground", unregisterForeground, {}, kWithoutPhoneTriggers,
         Concat(handsfreeRemoval, {"unregister InternetAvailable"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Must exist before the operation runs and ends with the pass, so the next case starts
        // from its own version.
        Brindlewave::Os::ScopedWindowsVersion version(c.version);
        Rig rig(c.features);
        Await(c.operation(*rig.registrator));
        EXPECT_EQ(rig.controller->Calls(), c.calls);
    }
}

TEST(TaskRegistrator, WithoutPhoneTriggersOnlyTheWarningIsWritten) {
    Brindlewave::Os::ScopedWindowsVersion version(kWithoutPhoneTriggers);
    Brindlewave::Testing::ScopedRecordingLogger log;
    const auto controller = std::make_shared<RecordingTaskController>();
    HandsfreeTaskRegistrator handsfree(controller);

    Await(handsfree.RegisterHandsfreeTasks(true));

    EXPECT_TRUE(controller->Calls().empty());
    std::vector<std::string> warnings;
    // Collects warnings and anything more severe, so the comparison also rules out an error line;
    // lower levels may be logged freely.
    for (const auto& line : log->Lines()) {
        if (line.level >= level_enum::warn) {
            warnings.push_back(line.line);
        }
    }
    EXPECT_EQ(warnings,
              std::vector<std::string>{
                  "RegisterHandsfreeTasks() Handsfree triggers not supported. Do nothing"});
}

// The dismissed task plays no part in the answer: it cannot replace one of the other two, and the
// first row is true without it.
TEST(TaskRegistrator, HandsfreeTasksCountAsRegisteredWithIncomingAndOriginLookup) {
    struct Case {
        std::set<std::string> registered;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{"CallIncomingTaskName", "CallOriginLookupTaskName"}, true},
        {{"CallIncomingTaskName", "CallDismissedTaskName"}, false},
        {{"CallOriginLookupTaskName", "CallDismissedTaskName"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        const auto controller = std::make_shared<RecordingTaskController>();
        for (const auto& name : c.registered) {
            controller->Add(name);
        }
        HandsfreeTaskRegistrator handsfree(controller);
        EXPECT_EQ(Await(handsfree.AreHandsfreeTasksRegistered()), c.expected)
            << ::testing::PrintToString(c.registered);
    }
}

// A task whose features are off is not looked up at all; with nothing on the answer is true
// without one call. In the row with Sms on and just Toast present, the push task is missing and
// the result is false, yet Toast is still looked up.
TEST(TaskRegistrator, AFeatureThatIsOffCountsItsCommonTaskAsRegistered) {
    struct Case {
        std::set<Feature> features;
        std::set<std::string> registered;
        bool expected;
        std::string line;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {{}, {}, true, "toastsOk=True, pushOk=True", {}},
        {{Feature::WelcomeToast}, {"Toast"}, true, "toastsOk=True, pushOk=True",
         {"is-registered Toast"}},
        {{Feature::WelcomeToast}, {}, false, "toastsOk=False, pushOk=True",
         {"is-registered Toast"}},
        {{Feature::Sms}, {"Toast"}, false, "toastsOk=True, pushOk=False",
         {"is-registered PushTask", "is-registered Toast"}},
        {{Feature::AppNotifications}, {"Toast", "PushTask"}, true, "toastsOk=True, pushOk=True",
         {"is-registered PushTask", "is-registered Toast"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Brindlewave::Testing::ScopedRecordingLogger log;
        Rig rig(c.features);
        for (const auto& name : c.registered) {
            rig.controller->Add(name);
        }
        EXPECT_EQ(Await(rig.registrator->AreCommonTasksRegistered()), c.expected);
        EXPECT_EQ(rig.controller->Calls(), c.calls);
        const auto texts = log->Texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), "AreCommonTasksRegistered() " + c.line),
                  texts.end());
    }
}

TEST(TaskRegistrator, RegistrationsWaitUntilTheTaskControllerIsPrepared) {
    // Captured by copy below; the copies share one state, so SetResult here also completes the
    // task the registrator got.
    plat::TaskCompletionSource<void> prepared;
    Rig rig({Feature::Sms}, [prepared] { return prepared.GetTask(); });

    const auto registration = rig.registrator->RegisterCommonTriggerTasks();
    const auto ready = rig.registrator->WaitReady();
    // Both checks must come before SetResult: they show that the registration was requested but
    // nothing has reached the controller.
    EXPECT_FALSE(ready.IsCompleted());
    EXPECT_TRUE(rig.controller->Calls().empty());

    prepared.SetResult();
    Await(registration);
    Await(ready);
    EXPECT_EQ(rig.controller->Calls(),
              (std::vector<std::string>{"register PushTask push", "register Toast toast"}));
}

TEST(TaskRegistrator, AFailedPreparationIsReportedAndWaitReadyStillCompletes) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    auto reporting = std::make_shared<Brindlewave::Testing::RecordingErrorReporting>();
    Brindlewave::Testing::ScopedErrorReporter reporter(reporting);
    plat::TaskCompletionSource<void> prepared;
    Rig rig({Feature::Sms}, [prepared] { return prepared.GetTask(); });

    prepared.SetException(std::make_exception_ptr(plat::InvalidOperationException("no access")));
    // Must return although the preparation failed; otherwise whoever waits here would receive the
    // error or hang.
    Await(rig.registrator->WaitReady());

    bool logged = false;
    for (const auto& line : log->Lines()) {
        if (line.level == level_enum::err &&
            line.line.starts_with("Init() failed to initialize background task registration: ") &&
            line.line.find("no access") != std::string::npos) {
            logged = true;
        }
    }
    EXPECT_TRUE(logged);
    const auto errors = reporting->Errors();
    // ASSERT and not EXPECT, as the next lines index the first element.
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0].module, "TaskController");
    EXPECT_NE(errors[0].error.find("no access"), std::string::npos);
}

// The production pairing with the task controller: the trigger tasks stay in the app's own
// process, the startup worker goes to the background task host, and refused background access
// is reported while every registration is then declined.
TEST(TaskRegistrator, OverTheTaskControllerTriggerTasksAreInProcess) {
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        auto reporting = std::make_shared<Brindlewave::Testing::RecordingErrorReporting>();
        Brindlewave::Testing::ScopedErrorReporter reporter(reporting);
        auto platform = plat::appmodel::BackgroundTaskPlatform::CreateInMemory();
        // The refusal has to be in place before the init step below runs InitAsync.
        if (!granted) {
            platform->SetAccessStatus(plat::appmodel::BackgroundAccessStatus::DeniedByUser);
        }
        auto controller = std::make_shared<Brindlewave::Background::TaskController>(
            platform, std::make_shared<plat::ManualClock>());
        // Here the init step is the controller's own InitAsync; the lambda holds a shared_ptr and
        // so keeps the controller alive.
        auto registrator = std::make_shared<TaskRegistrator>(
            TaskRegistrator::Services{controller,
                                      std::make_shared<FixedFeatures>(std::set<Feature>{
                                          Feature::Sms, Feature::WelcomeToast}),
                                      std::make_shared<HandsfreeTaskRegistrator>(controller)},
            [controller] { return controller->InitAsync(); });

        // Both calls end normally even with access refused: the registrations are declined, not
        // thrown.
        Await(registrator->RegisterCommonTriggerTasks());
        Await(registrator->RegisterPreInstall());

        std::vector<std::string> names;
        for (const auto& task : platform->AllTasks()) {
            names.push_back(task->Name());
        }
        if (!granted) {
            EXPECT_TRUE(names.empty());
            // One report for two operations: the refusal is reported once and not for each
            // registration.
            ASSERT_EQ(reporting->Errors().size(), 1U);
            EXPECT_NE(reporting->Errors()[0].error.find("Access=DeniedByUser"), std::string::npos);
            continue;
        }
        // Toast is registered by both steps, as WelcomeToast is on, but is listed once and keeps
        // its place before StartupWorker.
        EXPECT_EQ(names, (std::vector<std::string>{"PushTask", "Toast", "StartupWorker"}));
        // No entry point means that the task runs in the app's own process.
        EXPECT_EQ(platform->EntryPointOf("PushTask"), std::nullopt);
        EXPECT_EQ(platform->EntryPointOf("Toast"), std::nullopt);
        EXPECT_EQ(platform->EntryPointOf("StartupWorker"),
                  std::optional<std::string>("BackgroundWork.Tasks.BackgroundTask"));
        // One task is reached: PushTask, the sole one with a push trigger.
        EXPECT_EQ(platform->FireDescribedTrigger(
                      plat::appmodel::PushNotificationTrigger::kKindName, nullptr),
                  1U);
        EXPECT_TRUE(reporting->Errors().empty());
        EXPECT_TRUE(Await(registrator->AreCommonTasksRegistered()));
    }
}

}  // namespace
}  // namespace LinkdeckUniversalClient::Background
