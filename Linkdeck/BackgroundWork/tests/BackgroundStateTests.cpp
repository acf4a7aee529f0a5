/*
 * Checks the persisted worker state: the process id, the two "active" flags, and the rules by
 * which SetTaskState changes them. It also checks how GetTaskName derives a worker's name from an
 * activation. The fixture tests run BackgroundStateSettings over a scoped store, read back through
 * LocalSettings::Instance(). The last test opens one settings file twice, so that a write through
 * one store has to be visible through the other.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BackgroundWork/Constants.h"
#include "BackgroundWork/Settings/BackgroundStateSettings.h"
#include "BackgroundWork/TaskState.h"
#include "Common/LocalSettings/LocalSettings.h"
#include "TempFolder.h"
#include "plat/Exception.h"
#include "plat/appmodel/AppServiceTaskInstance.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/appmodel/LocalSettings.h"

namespace {

using BackgroundWork::Constants;
using BackgroundWork::Settings::BackgroundStateSettings;
using Brindlewave::LocalSettings::LocalSettings;

// An activation of a chosen registration with chosen trigger details.
class FakeInstance final : public plat::appmodel::IBackgroundTaskInstance {
public:
    // Both pointers may be null, which lets a test leave out the registration or the trigger
    // details and see which of them GetTaskName relies on.
    FakeInstance(std::shared_ptr<plat::appmodel::BackgroundTaskRegistration> registration,
                 std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> details)
        : registration_(std::move(registration)), details_(std::move(details)) {}
    plat::Guid InstanceId() const override { return id_; }
    std::shared_ptr<plat::appmodel::BackgroundTaskRegistration> Task() const override {
        return registration_;
    }
    std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> TriggerDetails()
        const override {
        return details_;
    }
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> GetDeferral() override {
        // Completing this deferral does nothing, as the name tests do not follow an activation's
        // lifetime.
        return std::make_shared<plat::appmodel::BackgroundTaskDeferral>([] {});
    }
    CanceledEvent& Canceled() override { return canceled_; }

private:
    plat::Guid id_ = plat::Guid::NewGuid();
    std::shared_ptr<plat::appmodel::BackgroundTaskRegistration> registration_;
    std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> details_;
    CanceledEvent canceled_;
};

class BackgroundStateTest : public ::testing::Test {
protected:
    // Declared before settings_ so that the scoped store is in place when settings_ is built and
    // outlasts it. gtest builds a new fixture for each test, so values do not carry over.
    plat::appmodel::ScopedLocalSettings store_;
    BackgroundStateSettings settings_;  // over LocalSettings::Instance(), so over store_
};

TEST(ConstantsTest, TaskNames) {
    // These names also appear inside the settings keys checked below, as in
    // "BackgroundTasks_StartupWorker_Active".
    EXPECT_EQ(Constants::StartupTaskName(), "StartupWorker");
    EXPECT_EQ(Constants::AppCloseTaskName(), "AppCloseWorker");
}

TEST_F(BackgroundStateTest, FreshStoreReadsDefaultsAndWritesUnderTheSharedKeys) {
    // Read before the first write: -1 stands for no process id, and both flags count as off when
    // their keys are absent.
    EXPECT_EQ(settings_.BackgroundTaskPid(), -1);
    EXPECT_FALSE(settings_.ActiveStartupTaskWorker());
    EXPECT_FALSE(settings_.ActiveCloseTaskWorker());

    settings_.SetBackgroundTaskPid(4242);
    settings_.SetActiveStartupTaskWorker(true);
    settings_.SetActiveCloseTaskWorker(true);

    auto& shared = *LocalSettings::Instance();
    // Reads the raw keys past the settings class, which pins their exact text and value types;
    // renaming a key would lose values already stored under it.
    EXPECT_EQ(shared.Get<std::int32_t>("BackgroundTasks_bgtask_pid_Active"), 4242);
    EXPECT_TRUE(shared.Get<bool>("BackgroundTasks_StartupWorker_Active"));
    EXPECT_TRUE(shared.Get<bool>("BackgroundTasks_AppCloseWorker_Active"));
    // No copy of its own: a second instance sees the same values.
    BackgroundStateSettings other;
    EXPECT_EQ(other.BackgroundTaskPid(), 4242);
    EXPECT_TRUE(other.ActiveCloseTaskWorker());
}

TEST_F(BackgroundStateTest, SetTaskStateRules) {
    struct Case {
        const char* name;
        bool closeBefore;
        bool active;
        bool startupAfter;
        bool closeAfter;
    };
    const Case cases[] = {
        {"AppCloseWorker", false, true, false, true},
        {"AppCloseWorker", true, false, false, false},
        // The startup flag, set either way, also clears the close flag.
        {"StartupWorker", true, true, true, false},
        {"StartupWorker", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " active=" + (c.active ? "true" : "false"));
        // Cleared for each row, so a startup flag found set afterwards can come only from the call
        // under test. In the third row the flags go from startup off, close on to startup on,
        // close off.
        settings_.SetActiveStartupTaskWorker(false);
        settings_.SetActiveCloseTaskWorker(c.closeBefore);
        BackgroundWork::SetTaskState(settings_, c.name, c.active);
        EXPECT_EQ(settings_.ActiveStartupTaskWorker(), c.startupAfter);
        EXPECT_EQ(settings_.ActiveCloseTaskWorker(), c.closeAfter);
    }
}

TEST_F(BackgroundStateTest, UnknownTaskNameThrowsAndWritesNothing) {
    // "startupworker" differs from the real name only in case, so the match has to be exact.
    for (const char* name : {"", "startupworker", "PhoneCallTask"}) {
        SCOPED_TRACE(name);
        try {
            BackgroundWork::SetTaskState(settings_, name, true);
            // Reached when nothing was thrown; without it the test would pass silently in that
            // case.
            ADD_FAILURE() << "no exception";
        } catch (const plat::Exception& e) {
            EXPECT_EQ(e.Message(), "which task is this?");
        }
        // No setter has run in this test, so even a single key would show that SetTaskState wrote
        // before rejecting the name.
        EXPECT_TRUE(LocalSettings::Instance()->Keys().empty());
    }
}

TEST(TaskNameTest, AppServiceActivationsAreTheAppCloseWorkerWhateverTheirRegistration) {
    auto platform = plat::appmodel::BackgroundTaskPlatform::CreateInMemory();
    plat::appmodel::BackgroundTaskBuilder builder(platform);
    // Named after the other worker on purpose: "AppCloseWorker" below can then come only from the
    // app-service details, not from the registration.
    builder.Name("StartupWorker");
    builder.SetTrigger(std::make_shared<plat::appmodel::ApplicationTrigger>());
    const auto registration = builder.Register();
    ASSERT_NE(registration, nullptr);

    const auto appService = std::make_shared<plat::appmodel::AppServiceTriggerDetails>(
        "brindlewave.Linkdeck.bgappservice", "caller", nullptr);
    const auto appTrigger = std::make_shared<plat::appmodel::ApplicationTriggerDetails>(plat::ValueSet{});

    EXPECT_EQ(BackgroundWork::GetTaskName(FakeInstance(registration, appService)), "AppCloseWorker");
    // With a null registration the details have to settle the name before the registration is
    // used.
    EXPECT_EQ(BackgroundWork::GetTaskName(FakeInstance(nullptr, appService)), "AppCloseWorker");
    EXPECT_EQ(BackgroundWork::GetTaskName(FakeInstance(registration, appTrigger)), "StartupWorker");
    // Without trigger details the registration's name decides, just as it does for an application
    // trigger.
    EXPECT_EQ(BackgroundWork::GetTaskName(FakeInstance(registration, nullptr)), "StartupWorker");
    EXPECT_EQ(BackgroundWork::GetTaskName(*plat::appmodel::AppServiceTaskInstance::Create(appService)),
              "AppCloseWorker");
}

TEST(BackgroundStateFileTest, TwoStoresOverOneFileSeeEachOthersWrites) {
    // Declared first, so the folder outlives both stores opened in it.
    plat::appmodel::testing::TempFolder folder;
    // Two separate opens of one path, so the worker and the window share the file and not a
    // container object.
    const auto rootA = plat::appmodel::ApplicationData::OpenLocalSettingsFile(folder.Path());
    const auto rootB = plat::appmodel::ApplicationData::OpenLocalSettingsFile(folder.Path());
    BackgroundStateSettings worker(std::make_shared<LocalSettings>(rootA->Values()));
    BackgroundStateSettings window(std::make_shared<LocalSettings>(rootB->Values()));

    worker.SetBackgroundTaskPid(77);
    BackgroundWork::SetTaskState(worker, Constants::AppCloseTaskName(), true);
    EXPECT_EQ(window.BackgroundTaskPid(), 77);
    EXPECT_TRUE(window.ActiveCloseTaskWorker());

    // Now the other direction. The process id must survive, so writing one key may not put back an
    // outdated copy of the others.
    window.SetActiveCloseTaskWorker(false);
    EXPECT_FALSE(worker.ActiveCloseTaskWorker());
    EXPECT_EQ(worker.BackgroundTaskPid(), 77);
}

}  // namespace
