/*
 * Checks that the preinstall task sets up its log, arms the welcome toast and launches the
 * companion, and that it still ends when the launch fails. The task runs against in-memory
 * settings and the fixture's launcher double, and the tests then read the stored toast state, the
 * launches and the log.
 */
#include <gtest/gtest.h>

#include "BackgroundWork/Tasks/PreinstallTask.h"
#include "Common/LocalSettings/LocalSettings.h"
#include "LinkdeckSession/Notifications/WelcomeToast/WelcomeToast.h"
#include "TaskTestSupport.h"
#include "plat/appmodel/LocalSettings.h"

namespace BackgroundWork::Tasks::Testing {
namespace {

class PreinstallTaskTest : public TaskFixture {
protected:
    // Runs the task with a recording log set-up; returns the instance once it ended.
    std::shared_ptr<FakeTaskInstance> RunToEnd() {
        // The callback stands in for the log set-up and keeps the prefix, so a test can see that
        // it ran once and with which name.
        auto task = std::make_shared<PreinstallTask>(
            [this](const std::string& prefix) { logPrefixes.push_back(prefix); }, settings);
        auto instance = std::make_shared<FakeTaskInstance>(nullptr);
        task->Run(instance);
        EXPECT_TRUE(instance->WaitCompleted());
        return instance;
    }

    // A new in-memory root per test keeps the toast state of one test from showing up in another.
    std::shared_ptr<Brindlewave::LocalSettings::LocalSettings> settings =
        std::make_shared<Brindlewave::LocalSettings::LocalSettings>(
            plat::appmodel::ApplicationDataContainer::CreateInMemoryRoot()->Values());
    std::vector<std::string> logPrefixes;
};

TEST_F(PreinstallTaskTest, ArmsTheWelcomeToastAndStartsTheCompanionForPreinstall) {
    const auto instance = RunToEnd();
    EXPECT_EQ(logPrefixes, std::vector<std::string>{"background.preinstall"});
    // A new indicator over the same settings proves that the state was stored there and not just
    // held by the task.
    EXPECT_TRUE(LinkdeckSession::Notifications::WelcomeToast::WelcomeToastIndicator(settings).IsEnabled());
    EXPECT_EQ(launcher->Launches(), std::vector<std::string>{"preinstall"});
    EXPECT_EQ(instance->Taken(), 1);
    EXPECT_EQ(instance->Completed(), 1);
    EXPECT_FALSE(Logged("Exception!!!"));
}

TEST_F(PreinstallTaskTest, AFailureIsLoggedAndTheTaskStillEnds) {
    launcher->fail = true;
    (void)RunToEnd();
    EXPECT_TRUE(Logged("Exception!!! System.InvalidOperationException - The companion cannot start."));

    // Without a container nothing can be launched; the toast is armed all the same.
    Brindlewave::DI::ClassContainer::Unregister();
    (void)settings->Remove(LinkdeckSession::Notifications::WelcomeToast::WelcomeToastIndicator::kShowToastKey);
    (void)RunToEnd();
    EXPECT_TRUE(Logged("Exception!!! System.InvalidOperationException"));
    // The key was removed before this run, so an enabled indicator must come from the second run
    // and not from the first.
    EXPECT_TRUE(LinkdeckSession::Notifications::WelcomeToast::WelcomeToastIndicator(settings).IsEnabled());
}

}  // namespace
}  // namespace BackgroundWork::Tasks::Testing
