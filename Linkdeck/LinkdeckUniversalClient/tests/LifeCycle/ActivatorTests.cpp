// The task activator's name table and toast road, the share activator's reports, the
// background initializer's single run and the companion pipe's receivers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LinkdeckUniversalClient/LifeCycle/BackgroundInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/CompanionPipeWiring.h"
#include "LinkdeckUniversalClient/LifeCycle/ShareActivator.h"
#include "LinkdeckUniversalClient/LifeCycle/TaskActivator.h"
#include "Common/Testing/AwaitTask.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckBtPwa/WebObjects/Drivers/DriverUpdater.h"
#include "MemoryDuplexPipe.h"
#include "plat/Exception.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/appmodel/NotificationTriggers.h"

namespace LinkdeckUniversalClient::LifeCycle {
namespace {

using namespace std::chrono_literals;
using plat::appmodel::ApplicationExecutionState;

using Brindlewave::Testing::AwaitTask;

using Journal = std::vector<std::string>;

class RecordingActivationHandler final : public LinkdeckSession::Notifications::INotificationActivationHandler {
public:
    explicit RecordingActivationHandler(Journal& journal) : journal_(journal) {}
    bool fails = false;
    plat::Task<bool> Handle(std::string argument, plat::ValueSet userInput) override {
        journal_.push_back("toast " + argument + " inputs=" + std::to_string(userInput.Size()));
        if (fails) {
            throw plat::Exception("Unable to parse toast args: " + argument);
        }
        co_return true;
    }

private:
    Journal& journal_;
};

// One activation of a registration named as the test asks, with the given details.
class NamedInstance final : public plat::appmodel::IBackgroundTaskInstance {
public:
    NamedInstance(const std::string& name, std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> details)
        : details_(std::move(details)) {
        plat::appmodel::BackgroundTaskBuilder builder(platform_);
        builder.Name(name);
        builder.SetTrigger(std::make_shared<plat::appmodel::PushNotificationTrigger>());
        registration_ = builder.Register();
    }
    plat::Guid InstanceId() const override { return id_; }
    std::shared_ptr<plat::appmodel::BackgroundTaskRegistration> Task() const override { return registration_; }
    std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> TriggerDetails() const override {
        return details_;
    }
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> GetDeferral() override {
        return std::make_shared<plat::appmodel::BackgroundTaskDeferral>([] {});
    }
    CanceledEvent& Canceled() override { return canceled_; }

private:
    std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform_ =
        plat::appmodel::BackgroundTaskPlatform::CreateInMemory();
    plat::Guid id_ = plat::Guid::NewGuid();
    std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> details_;
    std::shared_ptr<plat::appmodel::BackgroundTaskRegistration> registration_;
    CanceledEvent canceled_;
};

class TaskActivatorTest : public ::testing::Test {
protected:
    std::shared_ptr<TaskActivator> Make() {
        TaskActivator::Handlers handlers;
        handlers.makePushHandler = [this] {
            journal.push_back("push chain built");
            return [this](plat::notifications::RawNotification notification) {
                journal.push_back("push " + notification.Content);
                return plat::CompletedTask();
            };
        };
        handlers.makeActivationHandler = [this] {
            journal.push_back("activation chain built");
            return toastHandler;
        };
        handlers.runPhoneTask = [this](std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> instance) {
            journal.push_back("phone " + instance->Task()->Name());
        };
        handlers.onInternetAvailable = [this] { journal.push_back("internet"); };
        return std::make_shared<TaskActivator>(std::move(handlers));
    }

    std::shared_ptr<TaskActivator> MakeInitialized() {
        auto activator = Make();
        activator->InitPushHandlers();
        activator->InitToastHandlers();
        journal.clear();
        return activator;
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    Journal journal;
    std::shared_ptr<RecordingActivationHandler> toastHandler = std::make_shared<RecordingActivationHandler>(journal);
};

TEST_F(TaskActivatorTest, TasksGoToTheirHandlersByName) {
    using plat::appmodel::RawNotificationTriggerDetails;
    using plat::appmodel::ToastNotificationActionTriggerDetail;
    plat::ValueSet input;
    input.Insert("reply", plat::Value(std::string("on my way")));
    struct Case {
        std::string name;
        std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails> details;
        bool taken;
        Journal expected;
    };
    const Case cases[] = {
        {"PushTask", std::make_shared<RawNotificationTriggerDetails>(plat::notifications::RawNotification{"{}", {}, "c"}),
         true, {"push {}"}},
        {"Toast", std::make_shared<ToastNotificationActionTriggerDetail>("action=reply", input), true,
         {"toast action=reply inputs=1"}},
        {"CallIncomingTaskName", nullptr, true, {"phone CallIncomingTaskName"}},
        {"CallDismissedTaskName", nullptr, true, {"phone CallDismissedTaskName"}},
        {"CallOriginLookupTaskName", nullptr, true, {"phone CallOriginLookupTaskName"}},
        {"InternetAvailable", nullptr, true, {"internet"}},
        {"StartupWorker", nullptr, false, {}},
        {"pushtask", nullptr, false, {}},
    };
    const auto activator = MakeInitialized();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        EXPECT_EQ(AwaitTask(activator->TryHandleTaskActivation(std::make_shared<NamedInstance>(c.name, c.details))),
                  c.taken);
        EXPECT_EQ(journal, c.expected);
    }
}

TEST_F(TaskActivatorTest, PushAndToastTasksBeforeTheirChainsAreTakenAndDropped) {
    const auto activator = Make();
    for (const std::string name : {"PushTask", "Toast"}) {
        const auto details =
            name == "PushTask"
                ? std::shared_ptr<const plat::appmodel::IBackgroundTriggerDetails>(
                      std::make_shared<plat::appmodel::RawNotificationTriggerDetails>(plat::notifications::RawNotification{}))
                : std::make_shared<plat::appmodel::ToastNotificationActionTriggerDetail>("a=1", plat::ValueSet{});
        EXPECT_TRUE(AwaitTask(activator->TryHandleTaskActivation(std::make_shared<NamedInstance>(name, details))));
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(TaskActivatorTest, ToastActivationsRunThroughTheActivationChain) {
    const auto activator = MakeInitialized();
    AwaitTask(activator->TryHandleToastActivation(std::make_shared<plat::appmodel::LaunchActivatedEventArgs>(
        "", ApplicationExecutionState::NotRunning)));
    EXPECT_TRUE(journal.empty()) << "not a toast's activation";
    AwaitTask(activator->TryHandleToastActivation(std::make_shared<plat::appmodel::ToastNotificationActivatedEventArgs>(
        "activationType=Activate", plat::ValueSet{}, ApplicationExecutionState::Running)));
    EXPECT_EQ(journal, Journal{"toast activationType=Activate inputs=0"});

    // An argument no handler reads is logged; the activation still completes.
    toastHandler->fails = true;
    AwaitTask(activator->TryHandleToastActivation(std::make_shared<plat::appmodel::ToastNotificationActivatedEventArgs>(
        "%%%", plat::ValueSet{}, ApplicationExecutionState::Running)));
    bool logged = false;
    for (const auto& line : log->Lines()) {
        logged = logged || line.line.find("toast activation failed, ex=") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST(ShareActivatorTest, ReportsStartThenCompletionOrTheFailure) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    using Report = plat::datatransfer::ShareOperation::Report;
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        std::vector<Report> atDelegation;
        const auto activator = std::make_shared<ShareActivator>(
            [&](std::shared_ptr<plat::datatransfer::ShareOperation> operation) -> plat::Task<void> {
                atDelegation = operation->Reports();
                if (fails) {
                    return plat::FromException<void>(
                        std::make_exception_ptr(plat::InvalidOperationException("items unreadable")));
                }
                return plat::CompletedTask();
            });
        const auto operation = std::make_shared<plat::datatransfer::ShareOperation>(nullptr);
        AwaitTask(activator->HandleShareTargetActivated(
            std::make_shared<plat::appmodel::ShareTargetActivatedEventArgs>(operation, ApplicationExecutionState::Running)));
        EXPECT_EQ(atDelegation, std::vector<Report>{Report::Started});
        EXPECT_EQ(operation->Reports(), (std::vector<Report>{Report::Started, fails ? Report::Failed : Report::Completed}));
        EXPECT_EQ(operation->ErrorText().find("items unreadable") != std::string::npos, fails);
    }
}

TEST(BackgroundInitializerTest, MakesTheMainDispatcherOnceAndRetriesAfterAFailure) {
    int calls = 0;
    BackgroundInitializer initializer([&calls] {
        if (++calls == 1) {
            throw plat::InvalidOperationException("no host yet");
        }
    });
    EXPECT_THROW(AwaitTask(initializer.Init()), plat::InvalidOperationException);
    AwaitTask(initializer.Init());
    AwaitTask(initializer.Init());
    EXPECT_EQ(calls, 2);
}

// Records the script object each pipe hand-over carries.
class RecordingSystemEventNotifier final : public LinkdeckPwa::WebObjects::OS::ISystemEventNotifier {
public:
    std::vector<plat::jsengine::NativeObject> pipes;
    void SetPipe(const plat::jsengine::NativeObject& pipe) override { pipes.push_back(pipe); }
    plat::EventToken add_SystemEventDeviceChange(LinkdeckPwa::WebObjects::App::VoidDelegate) override { return {}; }
    void remove_SystemEventDeviceChange(plat::EventToken) override {}
    plat::EventToken add_SystemEventSleep(LinkdeckPwa::WebObjects::App::VoidDelegate) override { return {}; }
    void remove_SystemEventSleep(plat::EventToken) override {}
    plat::EventToken add_SystemEventWakeup(LinkdeckPwa::WebObjects::App::VoidDelegate) override { return {}; }
    void remove_SystemEventWakeup(plat::EventToken) override {}
    plat::EventToken add_SystemEventSessionEnd(LinkdeckPwa::WebObjects::App::VoidDelegate) override { return {}; }
    void remove_SystemEventSessionEnd(plat::EventToken) override {}
};

TEST(CompanionPipeWiringTest, EachReceiverGetsThePipeAndAGoneComponentIsSkipped) {
    const auto pipe = Brindlewave::Testing::MemoryDuplexPipe::CreatePair().first;
    const auto osState = std::make_shared<RecordingSystemEventNotifier>();
    auto logLevel = std::make_shared<LinkdeckSession::Log::LogLevelNotifier>();
    AppService::DesktopPipeReceivers receivers;
    CompanionPipeWiring::AddPipeReceivers(receivers, {logLevel, osState, nullptr});
    const auto all = receivers.Snapshot();
    ASSERT_EQ(all.size(), 3U) << "log level, OS state and the driver updater; no hands-free proxy";
    logLevel.reset();
    for (const auto& receiver : all) {
        receiver(pipe);
        receiver(nullptr);
    }
    ASSERT_EQ(osState->pipes.size(), 2U);
    EXPECT_EQ(osState->pipes[0].Type(), std::type_index(typeid(Brindlewave::Ipc::IIpcConnectableDuplexPipe)));
    EXPECT_EQ(osState->pipes[0].Pointer(), pipe);
    EXPECT_TRUE(osState->pipes[1].IsNull());
}

}  // namespace
}  // namespace LinkdeckUniversalClient::LifeCycle
