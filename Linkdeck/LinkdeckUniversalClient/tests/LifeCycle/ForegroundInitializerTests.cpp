// The foreground chain over journaling steps: the order of Init, cancellation mid-chain, the
// two ends of TearDown, its single run, and the dispatchers' bounded quit; and two of its
// steps on their own: the extended execution and the app's data folders.

#include "LinkdeckUniversalClient/LifeCycle/ForegroundInitializer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/Testing/AwaitTask.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckUniversalClient/LifeCycle/ExtendedExecution.h"
#include "LinkdeckUniversalClient/LifeCycle/StorageInitializer.h"
#include "plat/Clock.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/appmodel/InMemoryApplicationHost.h"

namespace LinkdeckUniversalClient::LifeCycle {
namespace {

using Brindlewave::UiCommon::level_enum;
using namespace std::chrono_literals;

using Brindlewave::Testing::AwaitTask;

bool Logged(const Brindlewave::Testing::RecordingLogger& logger, level_enum level, const std::string& text) {
    for (const auto& line : logger.Lines()) {
        if (line.level == level && line.line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

const std::vector<std::string> kInitOrder = {
    "extendedExecution", "storage",         "mainDispatcher",   "ui",     "registry",
    "welcomeToastOff",   "appServices",     "triggerTasks",     "taskHandlers", "switchToForeground"};

class ForegroundInitializerTest : public ::testing::Test {
protected:
    // Every step writes its name; `cancelIn` makes that step call CancelInit and, when it is
    // asynchronous, never complete by itself.
    ForegroundInitializer::Steps MakeSteps() {
        ForegroundInitializer::Steps steps;
        auto sync = [this](std::string name) {
            return [this, name] {
                journal.push_back(name);
                if (name == cancelIn) {
                    chain->CancelInit();
                }
            };
        };
        auto async = [this](std::string name) {
            return [this, name]() -> plat::Task<void> {
                journal.push_back(name);
                if (name == cancelIn) {
                    chain->CancelInit();
                    return hung.GetTask();
                }
                if (name == hangIn) {
                    return hung.GetTask();
                }
                if (name == failIn) {
                    return plat::FromException<void>(
                        std::make_exception_ptr(plat::InvalidOperationException(name + " broke")));
                }
                return plat::CompletedTask();
            };
        };
        steps.requestExtendedExecution = async("extendedExecution");
        steps.initStorage = sync("storage");
        steps.initMainDispatcher = sync("mainDispatcher");
        steps.initUi = async("ui");
        steps.startRegistry = sync("registry");
        steps.disableWelcomeToast = sync("welcomeToastOff");
        steps.startAppServices = sync("appServices");
        steps.registerTriggerTasks = async("triggerTasks");
        steps.initTaskHandlers = sync("taskHandlers");
        steps.switchToForeground = async("switchToForeground");
        steps.suspend = [this](plat::Duration) {
            journal.push_back("suspend");
            return failIn == "suspend" ? plat::FromException<void>(std::make_exception_ptr(
                                             plat::InvalidOperationException("no page to suspend")))
                                       : plat::CompletedTask();
        };
        steps.resume = async("resume");
        steps.tearDownUi = async("tearDownUi");
        steps.startBackgroundTask = async("startBackgroundTask");
        steps.tellCompanionToQuit = async("tellCompanionToQuit");
        steps.disposeReconnector = sync("disposeReconnector");
        steps.dedicatedDispatchers = [this] {
            journal.push_back("dispatchers");
            return dispatchers;
        };
        return steps;
    }

    std::shared_ptr<ForegroundInitializer> Make(plat::Duration bound = ForegroundInitializer::kDispatcherQuitBound) {
        chain = std::make_shared<ForegroundInitializer>(MakeSteps(), bound);
        return chain;
    }

    std::function<void()> DestroyContainer() {
        return [this] { journal.push_back("destroyContainer"); };
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    std::vector<std::string> journal;
    std::string cancelIn;
    std::string failIn;
    std::string hangIn;
    plat::TaskCompletionSource<void> hung;
    ForegroundInitializer::Dispatchers dispatchers;
    std::shared_ptr<ForegroundInitializer> chain;
};

TEST_F(ForegroundInitializerTest, InitRunsTheChainInOrderOnce) {
    Make();
    AwaitTask(chain->Init(nullptr));
    EXPECT_EQ(journal, kInitOrder);
    journal.clear();
    AwaitTask(chain->Init(nullptr));
    EXPECT_TRUE(journal.empty());
}

TEST_F(ForegroundInitializerTest, InitAfterAFailedStepResumesAtThatStep) {
    failIn = "triggerTasks";
    Make();
    EXPECT_THROW(AwaitTask(chain->Init(nullptr)), plat::InvalidOperationException);
    EXPECT_EQ(journal, std::vector<std::string>(kInitOrder.begin(), kInitOrder.begin() + 8));
    journal.clear();
    failIn.clear();
    AwaitTask(chain->Init(nullptr));
    EXPECT_EQ(journal, std::vector<std::string>(kInitOrder.begin() + 7, kInitOrder.end()));
}

TEST_F(ForegroundInitializerTest, CancelInitFailsInitCancelledAndRunsNoLaterStep) {
    for (const std::string step : {"extendedExecution", "registry", "triggerTasks", "switchToForeground"}) {
        SCOPED_TRACE(step);
        journal.clear();
        cancelIn = step;
        Make();
        const auto init = chain->Init(nullptr);
        ASSERT_TRUE(init.WaitFor(Brindlewave::Testing::kAwaitDeadline));
        EXPECT_THROW(init.Get(), plat::OperationCanceledException);
        const auto last = std::find(kInitOrder.begin(), kInitOrder.end(), step);
        EXPECT_EQ(journal, std::vector<std::string>(kInitOrder.begin(), last + 1));
    }
}

TEST_F(ForegroundInitializerTest, InitAfterCancelInitRunsNothing) {
    Make();
    chain->CancelInit();
    EXPECT_THROW(AwaitTask(chain->Init(nullptr)), plat::OperationCanceledException);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ForegroundInitializerTest, TearDownHandsOverToTheWorkerOrTellsTheCompanionToQuit) {
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting);
        journal.clear();
        Make();
        AwaitTask(chain->TearDown(quitting, DestroyContainer()));
        EXPECT_EQ(journal, (std::vector<std::string>{"tearDownUi", quitting ? "tellCompanionToQuit" : "startBackgroundTask",
                                                     "disposeReconnector", "destroyContainer", "dispatchers"}));
        journal.clear();
        AwaitTask(chain->TearDown(quitting, DestroyContainer()));
        EXPECT_TRUE(journal.empty()) << "a second teardown does nothing";
    }
}

TEST_F(ForegroundInitializerTest, ATeardownCalledWhileOneRunsReturnsAtOnce) {
    hangIn = "tearDownUi";
    Make();
    plat::Task<void> first = plat::CompletedTask();
    std::thread crashRoad([&] { first = chain->TearDown(false, DestroyContainer()); });
    crashRoad.join();
    AwaitTask(chain->TearDown(true, DestroyContainer()));
    EXPECT_EQ(journal, std::vector<std::string>{"tearDownUi"});
    (void)hung.TrySetResult();
    AwaitTask(first);
    EXPECT_EQ(journal, (std::vector<std::string>{"tearDownUi", "startBackgroundTask", "disposeReconnector",
                                                 "destroyContainer", "dispatchers"}));
}

TEST_F(ForegroundInitializerTest, AFailingTeardownStepIsLoggedAndTheRestRuns) {
    failIn = "tearDownUi";
    Make();
    AwaitTask(chain->TearDown(false, DestroyContainer()));
    EXPECT_EQ(journal, (std::vector<std::string>{"tearDownUi", "startBackgroundTask", "disposeReconnector",
                                                 "destroyContainer", "dispatchers"}));
    EXPECT_TRUE(Logged(*log, level_enum::warn, "failed tearing down the UI, ex="));
}

TEST_F(ForegroundInitializerTest, AFailedSuspensionIsLoggedNotPassedOn) {
    failIn = "suspend";
    Make();
    AwaitTask(chain->Suspend(3s));
    EXPECT_EQ(journal, std::vector<std::string>{"suspend"});
    EXPECT_TRUE(Logged(*log, level_enum::warn, "failed to suspend, ex="));
}

TEST_F(ForegroundInitializerTest, DispatchersQuitGracefullyElseAtOnceAfterTheBound) {
    const auto clock = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock scopedClock(clock);
    const auto idle = std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("Idle");
    const auto busy = std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("Busy");
    std::promise<void> started;
    std::promise<void> release;
    auto released = release.get_future().share();
    (void)busy->InvokeAsync([&started, released] {
        started.set_value();
        released.wait();
    });
    started.get_future().wait();
    dispatchers = {busy, idle};
    Make(5s);

    const auto teardown = chain->TearDown(false, DestroyContainer());
    // The busy one's graceful quit waits on its bound; the idle one's comes after it.
    ASSERT_EQ(clock->PendingTimers(), 1U);
    EXPECT_FALSE(teardown.IsCompleted());
    clock->Advance(5s);
    EXPECT_TRUE(Logged(*log, level_enum::warn, "dispatcher Busy did not quit in time, quitting at once"));
    release.set_value();
    AwaitTask(teardown);
    EXPECT_FALSE(Logged(*log, level_enum::warn, "dispatcher Idle"));
}

TEST(ExtendedExecutionTest, KeepsAnAllowedSessionUntilRevokedAndGoesOnWithoutARefusedOne) {
    using plat::appmodel::ExtendedExecutionResult;
    Brindlewave::Testing::ScopedRecordingLogger log;
    const auto host = plat::appmodel::InMemoryApplicationHost::Create();
    const auto extension = std::make_shared<ExtendedExecution>(host);
    const auto request = [&] {
        const auto task = extension->Request();
        host->Loop()->RunUntilIdle();
        AwaitTask(task);
    };
    host->SetExtensionAnswer(ExtendedExecutionResult::Denied);
    request();
    EXPECT_FALSE(extension->Held());
    host->SetExtensionAnswer(ExtendedExecutionResult::Allowed);
    request();
    EXPECT_TRUE(extension->Held());
    request();
    EXPECT_EQ(host->ExtensionRequests(), 2U) << "a held session is not asked for again";
    host->RevokeExtension(plat::appmodel::ExtendedExecutionRevokedReason::SystemPolicy);
    host->Loop()->RunUntilIdle();
    EXPECT_FALSE(extension->Held());
    EXPECT_TRUE(Logged(*log, level_enum::debug, "extension revoked, reason=SystemPolicy"));
}

TEST(StorageInitializerTest, MakesTheLocalAndLocalCacheFoldersOwnerOnly) {
    const auto root = std::filesystem::temp_directory_path() /
                      ("linkdeck-storage-init-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    {
        plat::appmodel::ScopedAppDataRoot scopedRoot(root);
        StorageInitializer().Init();
        for (const auto& folder : {plat::appmodel::AppDataPaths::LocalFolder(),
                                   plat::appmodel::AppDataPaths::LocalCacheFolder()}) {
            SCOPED_TRACE(folder.string());
            struct ::stat info {};
            ASSERT_EQ(::stat(folder.c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0700U);
        }
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace LinkdeckUniversalClient::LifeCycle
