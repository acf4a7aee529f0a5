#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../AppService/DesktopCompanionFakes.h"
#include "../Background/BackgroundFakes.h"
#include "AppService/AppServiceTestSupport.h"
#include "BackgroundWork/Tasks/PhoneTask.h"
#include "Common/Ipc/AsyncIpcMessageCoder.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "LinkdeckUniversalClient/AppService/DesktopAppServiceStarter.h"
#include "LinkdeckUniversalClient/AppService/LifeCycleAppServiceStarter.h"
#include "LinkdeckUniversalClient/LifeCycle/LifeCyclePipeHandler.h"
#include "plat/appmodel/PackageFacts.h"
#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/IAppServicePipe.h"
#include "CommonUniversal/AppService/SafeAppServiceConnection.h"
#include "CommonUniversal/Background/BackgroundTaskKeeper.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/Config/SettingsUpdater.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Win32IpcUtils/IWin32IpcUtils.h"
#include "LinkdeckUniversalClient/Background/BackgroundTaskController.h"
#include "LinkdeckUniversalClient/Background/FgBgSwitcher.h"
#include "LinkdeckUniversalClient/Background/HandsfreeTaskRegistrator.h"
#include "LinkdeckUniversalClient/Background/TaskRegistrator.h"
#include "LinkdeckUniversalClient/Container/ShellInstallers.h"
#include "LinkdeckUniversalClient/Container/b.h"
#include "LinkdeckUniversalClient/LifeCycle/ExtendedExecution.h"
#include "LinkdeckUniversalClient/LifeCycle/IBackgroundInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/IForegroundInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/IShareActivator.h"
#include "LinkdeckUniversalClient/LifeCycle/IUiInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/StorageInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/TaskActivator.h"
#include "LinkdeckUniversalClient/UiContext.h"
#include "plat/appmodel/ApiInformation.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"

namespace {

using namespace Brindlewave::AppService::Testing;
using Brindlewave::AppService::AppServiceConsumer;
using Brindlewave::AppService::IAppServicePipe;
using Brindlewave::Ipc::IIpcConnectableDuplexPipe;
using Brindlewave::Ipc::IIpcDuplexPipe;
using LinkdeckPwa::Feature;
using LinkdeckSession::Configuration::BuildConfig;
namespace shell = LinkdeckUniversalClient::Container;

namespace background = LinkdeckUniversalClient::Background;


// The session's rows the shell's installers rely on.
class SessionStandIn final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override {
        using plat::ioc::Component;
        auto journal = std::make_shared<background::Testing::Journal>();
        container.Register(
            Component<Brindlewave::AppService::SafeAppServiceConnection>().LifestyleTransient(),
            Component<Brindlewave::Background::BackgroundTaskKeeper>().LifestyleTransient(),
            Component<Brindlewave::AppService::AppServiceConsumerRouter>(),
            Component<LinkdeckUniversalClient::AppService::Testing::CountingLauncher>()
                .For<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher>(),
            Component<background::Testing::FakeTaskController>().For<Brindlewave::Background::ITaskController>(),
            Component<background::Testing::FakeStreamPipe>()
                .For<Brindlewave::Ipc::IIpcStreamPipe>()
                .UsingFactory([journal](plat::ioc::Resolver&) {
                    return std::make_shared<background::Testing::FakeStreamPipe>(*journal);
                }),
            Component<background::Testing::FakeSettingsUpdater>().For<LinkdeckPwa::WebObjects::Config::ISettingsUpdater>(),
            Component<LinkdeckSession::Handsfree::HandsfreeConfig>().UsingFactory([](plat::ioc::Resolver&) {
                return std::make_shared<LinkdeckSession::Handsfree::HandsfreeConfig>(
                    plat::appmodel::LinuxApiInformation(), false);
            }));
    }
};

// The process's container as the window process builds it: the common installer, the session's
// rows (stood in for here), then the shell's five.
class ShellContainerTest : public ::testing::Test {
protected:
    ShellContainerTest() : savedFeatures_(BuildConfig::Instance()->Features()) {}
    ~ShellContainerTest() override {
        ui_.Run([] { Brindlewave::DI::ClassContainer::Unregister(); });
        BuildConfig::Instance()->SetFeaturesForUnitTest(savedFeatures_);
    }

    // The registrations the shell adds, in order.
    std::vector<plat::ioc::ComponentModel> Install(std::vector<Feature> features) {
        BuildConfig::Instance()->SetFeaturesForUnitTest(std::move(features));
        Brindlewave::DI::ClassContainer::Register({std::make_shared<SessionStandIn>()});
        container_ = Brindlewave::DI::ClassContainer::Required();
        const auto before = container_->Components().size();
        Brindlewave::DI::ClassContainer::Register(shell::ShellInstallers());
        auto all = container_->Components();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    std::vector<Feature> savedFeatures_;
    UiLoop ui_;
    BusWithProvider bus_;
    std::shared_ptr<plat::ioc::Container> container_;
};

TEST_F(ShellContainerTest, OrderNamesAndLifestylesWithTheDesktopProcess) {
    struct Row {
        const char* name;
        const char* implementation;
        bool isDefault;
        plat::ioc::Lifestyle lifestyle;
    };
    using plat::ioc::Lifestyle;
    const Row expected[] = {
        {"LinkdeckUniversalClient.UiContext", "LinkdeckUniversalClient.UiContext", false,
         Lifestyle::Singleton},
        {"BackgroundWork.Tasks.PhoneTask", "BackgroundWork.Tasks.PhoneTask", false, Lifestyle::Transient},
        {"Brindlewave.Ipc.AsyncIpcMessageCoder", "Brindlewave.Ipc.AsyncIpcMessageCoder", false,
         Lifestyle::Singleton},
        {"Brindlewave.Tasks.PendingTasksStore", "Brindlewave.Tasks.PendingTasksStore", false,
         Lifestyle::Transient},
        {"appservice.desktop", "Brindlewave.AppService.AppServicePipe", false, Lifestyle::Singleton},
        {"Brindlewave.Ipc.AsyncIpcPipe", "Brindlewave.Ipc.AsyncIpcPipe", true, Lifestyle::Singleton},
        {"Brindlewave.AppService.AppServiceConsumer", "Brindlewave.AppService.AppServiceConsumer",
         true, Lifestyle::Singleton},
        {"appservice.lifecycle", "Brindlewave.AppService.AppServicePipe", false, Lifestyle::Singleton},
        {"appservice.lifecycle.async", "Brindlewave.Ipc.AsyncIpcPipe", false, Lifestyle::Singleton},
        {"appservice.lifecycle.consumer", "Brindlewave.AppService.AppServiceConsumer", false,
         Lifestyle::Singleton},
        {"LinkdeckUniversalClient.LifeCycle.ForegroundInitializer", "LinkdeckUniversalClient.LifeCycle.ForegroundInitializer", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.Background.FgBgSwitcher", "LinkdeckUniversalClient.Background.FgBgSwitcher", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.LifeCycle.BackgroundInitializer", "LinkdeckUniversalClient.LifeCycle.BackgroundInitializer", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.LifeCycle.ExtendedExecution", "LinkdeckUniversalClient.LifeCycle.ExtendedExecution", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.LifeCycle.UiInitializer", "LinkdeckUniversalClient.LifeCycle.UiInitializer", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.Background.TaskRegistrator", "LinkdeckUniversalClient.Background.TaskRegistrator", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.LifeCycle.TaskActivator", "LinkdeckUniversalClient.LifeCycle.TaskActivator", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.LifeCycle.ShareActivator", "LinkdeckUniversalClient.LifeCycle.ShareActivator", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.LifeCycle.StorageInitializer", "LinkdeckUniversalClient.LifeCycle.StorageInitializer", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.Background.HandsfreeTaskRegistrator", "LinkdeckUniversalClient.Background.HandsfreeTaskRegistrator", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.Background.BackgroundTaskController",
         "LinkdeckUniversalClient.Background.BackgroundTaskController", false, Lifestyle::Singleton},
        {"BackgroundWork.Settings.BackgroundStateSettings", "BackgroundWork.Settings.BackgroundStateSettings", false,
         Lifestyle::Singleton},
        {"LinkdeckSession.Win32IpcUtils.Win32IpcUtilsClient", "LinkdeckSession.Win32IpcUtils.Win32IpcUtilsClient",
         false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.LifeCycle.LifeCyclePipeHandler",
         "LinkdeckUniversalClient.LifeCycle.LifeCyclePipeHandler", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.AppService.LifeCycleAppServiceStarter",
         "LinkdeckUniversalClient.AppService.LifeCycleAppServiceStarter", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.AppService.DesktopPipeReconnector",
         "LinkdeckUniversalClient.AppService.DesktopPipeReconnector", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.AppService.DesktopPipeReceivers",
         "LinkdeckUniversalClient.AppService.DesktopPipeReceivers", false, Lifestyle::Singleton},
        {"LinkdeckUniversalClient.AppService.DesktopAppServiceStarter",
         "LinkdeckUniversalClient.AppService.DesktopAppServiceStarter", false, Lifestyle::Singleton},
    };
    const auto rows = Install({Feature::Sms, Feature::DesktopProcess});
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(rows[i].Name(), expected[i].name);
        EXPECT_EQ(rows[i].Implementation(), expected[i].implementation);
        EXPECT_EQ(rows[i].IsDefault(), expected[i].isDefault);
        EXPECT_EQ(rows[i].GetLifestyle(), expected[i].lifestyle);
    }
    // Both stable pipes are also reachable as plain connectable pipes.
    for (const auto index : {4, 7}) {
        EXPECT_TRUE(rows[index].Serves(typeid(IIpcConnectableDuplexPipe)));
        EXPECT_TRUE(rows[index].Serves(typeid(IAppServicePipe)));
    }
    EXPECT_TRUE(rows[8].Serves(typeid(IIpcDuplexPipe)));
    EXPECT_EQ(shell::b::AppServiceLifecycleConsumer, "appservice.lifecycle.consumer");
}

TEST_F(ShellContainerTest, WithoutTheDesktopProcessNoPipeOrCompanionRowIsRegistered) {
    const auto rows = Install({Feature::Sms, Feature::ExternalAppServiceProvider});
    std::vector<std::string> names;
    for (const auto& row : rows) {
        names.push_back(row.Name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"LinkdeckUniversalClient.UiContext",
                                               "BackgroundWork.Tasks.PhoneTask",
                                               "LinkdeckUniversalClient.AppService.ExternalAppServiceStarter",
                                               "LinkdeckUniversalClient.LifeCycle.ForegroundInitializer",
                                               "LinkdeckUniversalClient.Background.FgBgSwitcher",
                                               "LinkdeckUniversalClient.LifeCycle.BackgroundInitializer",
                                               "LinkdeckUniversalClient.LifeCycle.ExtendedExecution",
                                               "LinkdeckUniversalClient.LifeCycle.UiInitializer",
                                               "LinkdeckUniversalClient.Background.TaskRegistrator",
                                               "LinkdeckUniversalClient.LifeCycle.TaskActivator",
                                               "LinkdeckUniversalClient.LifeCycle.ShareActivator",
                                               "LinkdeckUniversalClient.LifeCycle.StorageInitializer",
                                               "LinkdeckUniversalClient.Background.HandsfreeTaskRegistrator",
                                               "LinkdeckUniversalClient.Background.BackgroundTaskController",
                                               "BackgroundWork.Settings.BackgroundStateSettings"}));
    namespace lifecycle = LinkdeckUniversalClient::LifeCycle;
    EXPECT_TRUE(rows[3].Serves(typeid(lifecycle::IForegroundInitializer)));
    EXPECT_TRUE(rows[5].Serves(typeid(lifecycle::IBackgroundInitializer)));
    EXPECT_TRUE(rows[7].Serves(typeid(lifecycle::IUiInitializer)));
    EXPECT_TRUE(rows[9].Serves(typeid(lifecycle::TaskActivator)));
    EXPECT_TRUE(rows[9].Serves(typeid(lifecycle::ITaskActivator)));
    EXPECT_TRUE(rows[10].Serves(typeid(lifecycle::IShareActivator)));
    // The chain and its parts build from the container; the activator is one instance under
    // both of its services.
    EXPECT_NE(container_->Resolve<lifecycle::IForegroundInitializer>(), nullptr);
    EXPECT_NE(container_->Resolve<lifecycle::IBackgroundInitializer>(), nullptr);
    EXPECT_NE(container_->Resolve<lifecycle::IShareActivator>(), nullptr);
    EXPECT_NE(container_->Resolve<lifecycle::ExtendedExecution>(), nullptr);
    EXPECT_NE(container_->Resolve<lifecycle::StorageInitializer>(), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<lifecycle::TaskActivator>(container_->Resolve<lifecycle::ITaskActivator>()),
              container_->Resolve<lifecycle::TaskActivator>());
    // Each activation gets a task of its own.
    EXPECT_NE(container_->Resolve<BackgroundWork::Tasks::PhoneTask>(),
              container_->Resolve<BackgroundWork::Tasks::PhoneTask>());
    // The window's context answers for the session's UI questions.
    EXPECT_NE(std::dynamic_pointer_cast<LinkdeckUniversalClient::UiContext>(
                  container_->Resolve<LinkdeckSession::UI::IUiContext>()),
              nullptr);
    // The registrator finds its dependencies and gets ready.
    namespace background = LinkdeckUniversalClient::Background;
    const auto registrator = std::dynamic_pointer_cast<background::TaskRegistrator>(
        container_->Resolve<background::ITaskRegistrator>());
    ASSERT_NE(registrator, nullptr);
    EXPECT_TRUE(registrator->WaitReady().WaitFor(std::chrono::seconds(20)));
}

// Each consumer binds its activation to its own pipe, and each two-phase pipe follows the pipe
// it is bound to.
TEST_F(ShellContainerTest, ConsumersAndTwoPhasePipesFollowTheirNamedPipes) {
    Install({Feature::DesktopProcess});
    struct Binding {
        const char* consumer;  // "" for the default
        const char* pipe;
        const char* asyncPipe;  // "" for the default
    };
    const Binding bindings[] = {
        {"", "appservice.desktop", ""},
        {"appservice.lifecycle.consumer", "appservice.lifecycle", "appservice.lifecycle.async"},
    };
    for (const auto& binding : bindings) {
        SCOPED_TRACE(binding.pipe);
        const auto pipe = container_->Resolve<IAppServicePipe>(binding.pipe);
        const auto asyncPipe = std::string_view(binding.asyncPipe).empty()
                                   ? container_->Resolve<IIpcConnectableDuplexPipe>()
                                   : container_->Resolve<IIpcConnectableDuplexPipe>(binding.asyncPipe);
        ASSERT_FALSE(pipe->IsConnected());
        ASSERT_FALSE(asyncPipe->IsConnected());

        auto [client, activation] = bus_.Connect();
        ui_.Run([&] {
            const auto consumer = std::string_view(binding.consumer).empty()
                                      ? container_->Resolve<AppServiceConsumer>()
                                      : container_->Resolve<AppServiceConsumer>(binding.consumer);
            consumer->ConsumeAppService(activation.instance, activation.details);
        });
        EXPECT_TRUE(pipe->IsConnected());
        EXPECT_TRUE(asyncPipe->IsConnected());
    }
    // The two services stay apart: one consumer resolved twice is one object.
    EXPECT_NE(container_->Resolve<AppServiceConsumer>().get(),
              container_->Resolve<AppServiceConsumer>("appservice.lifecycle.consumer").get());
    EXPECT_EQ(container_->Resolve<AppServiceConsumer>().get(),
              container_->Resolve<AppServiceConsumer>().get());
}

// The window's two private services, started from the container: each one's activations
// reach its own pipe, the life-cycle handler hears the life-cycle two-phase pipe, and the
// reconnector follows the desktop pipe.
TEST_F(ShellContainerTest, TheWindowsStartersServeTheirOwnPipes) {
    using LinkdeckUniversalClient::AppService::DesktopAppServiceStarter;
    using LinkdeckUniversalClient::AppService::DesktopPipeReconnector;
    using LinkdeckUniversalClient::AppService::LifeCycleAppServiceStarter;
    Install({Feature::DesktopProcess});
    const auto router = container_->Resolve<Brindlewave::AppService::AppServiceConsumerRouter>();
    for (const auto service : {LifeCycleAppServiceStarter::ServiceName, DesktopAppServiceStarter::ServiceName}) {
        bus_.bus->RegisterProvider(kApp, std::string(service), [router](auto instance) {
            router->HandleAppServiceActivation(
                instance, std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(
                              instance->TriggerDetails()));
        });
    }
    plat::TaskCompletionSource<void> quit;
    ui_.Run([&] {
        (void)container_->Resolve<LinkdeckUniversalClient::LifeCycle::LifeCyclePipeHandler>()
            ->QuitRequested()
            .Add([quit] { quit.TrySetResult(); });
        container_->Resolve<LifeCycleAppServiceStarter>()->Start();
        container_->Resolve<DesktopAppServiceStarter>()->Start();
    });
    const auto open = [&](std::string_view service) {
        auto client = bus_.bus->CreateConnection(std::string(plat::appmodel::PackageFamilyName()));
        client->SetAppServiceName(std::string(service));
        client->SetPackageFamilyName(kApp);
        (void)client->AddRequestReceived([](const auto&) {});
        EXPECT_EQ(Await(client->OpenAsync()), plat::appmodel::AppServiceConnectionStatus::Success);
        Await(bus_.bus->Flush());
        return client;
    };
    const auto desktopPipe = container_->Resolve<IAppServicePipe>(std::string(shell::b::AppServiceDesktop));
    const auto lifecyclePipe = container_->Resolve<IAppServicePipe>(std::string(shell::b::AppServiceLifecycle));

    const auto lifecycle = open(LifeCycleAppServiceStarter::ServiceName);
    EXPECT_TRUE(lifecyclePipe->IsConnected());
    EXPECT_FALSE(desktopPipe->IsConnected());
    plat::ValueSet command;
    command.Insert("class", "LifeCycle");
    command.Insert("command", "quit");
    (void)Await(lifecycle->SendMessageAsync(Brindlewave::Ipc::AsyncIpcMessageCoder().BuildMessageRequest(command)));
    Await(quit.GetTask());

    const auto desktop = open(DesktopAppServiceStarter::ServiceName);
    EXPECT_TRUE(desktopPipe->IsConnected());
    EXPECT_TRUE(container_->Resolve<DesktopPipeReconnector>()->IsConnected());
}

// The worker control resolves over the session's services, and the process killer's request
// goes over the life-cycle pipe to the companion, whose answer it reads.
TEST_F(ShellContainerTest, WorkerControlResolvesAndTheProcessKillerUsesTheLifeCyclePipe) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    Install({Feature::DesktopProcess});
    EXPECT_NE(std::dynamic_pointer_cast<background::BackgroundTaskController>(
                  container_->Resolve<LinkdeckSession::Background::IBackgroundTaskController>()),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<background::FgBgSwitcher>(container_->Resolve<background::IFgBgSwitcher>()),
              nullptr);

    auto [client, activation] = bus_.Connect();
    ui_.Run([&, &activation = activation] {
        container_->Resolve<AppServiceConsumer>(std::string(shell::b::AppServiceLifecycleConsumer))
            ->ConsumeAppService(activation.instance, activation.details);
    });
    WaitQueue<std::int32_t> asked;
    std::weak_ptr<plat::appmodel::IAppServiceConnection> weakClient = client;
    client->AddRequestReceived([&asked, weakClient](const std::shared_ptr<plat::appmodel::AppServiceRequestReceivedEventArgs>& args) {
        const auto& request = args->Request()->Message();
        const auto& payload = request.At("payload").AsValueSet();
        asked.Push(payload.At("param1").AsInt32());
        (void)args->Request()->SendResponseAsync(Set("status", plat::Value(std::string("ok"))));
        plat::ValueSet result = Set("type", plat::Value(std::string("result")));
        result.Insert("payload", plat::Value(Set("Result", plat::Value(true))));
        result.Insert("id", request.At("id"));
        if (const auto companion = weakClient.lock()) {
            (void)companion->SendMessageAsync(std::move(result));
        }
    });

    Await(container_->Resolve<LinkdeckSession::Win32IpcUtils::IWin32IpcUtils>()->KillProcess(4321));
    EXPECT_EQ(asked.Next(), 4321);
    EXPECT_TRUE(Logged(*log, Brindlewave::UiCommon::level_enum::debug, "Result=True"));
}

}  // namespace
