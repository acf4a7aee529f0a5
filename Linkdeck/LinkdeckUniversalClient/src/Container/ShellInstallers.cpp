#include "LinkdeckUniversalClient/Container/ShellInstallers.h"

#include <string>

#include "BackgroundWork/Settings/BackgroundStateSettings.h"
#include "BackgroundWork/Tasks/PhoneTask.h"
#include "Common/Ipc/AsyncIpcMessageCoder.h"
#include "Common/Ipc/AsyncIpcPipe.h"
#include "Common/Tasks/PendingTasksStore.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Container/ObjectNames.h"
#include "LinkdeckSession/Win32IpcUtils/Win32IpcUtilsClient.h"
#include "LinkdeckUniversalClient/AppService/DesktopAppServiceStarter.h"
#include "LinkdeckUniversalClient/AppService/DesktopPipeReceivers.h"
#include "LinkdeckUniversalClient/AppService/DesktopPipeReconnector.h"
#include "LinkdeckUniversalClient/AppService/ExternalAppServiceStarter.h"
#include "LinkdeckUniversalClient/AppService/LifeCycleAppServiceStarter.h"
#include "LinkdeckUniversalClient/Background/BackgroundTaskController.h"
#include "LinkdeckUniversalClient/Background/FgBgSwitcher.h"
#include "LinkdeckUniversalClient/Background/HandsfreeTaskRegistrator.h"
#include "LinkdeckUniversalClient/Background/TaskRegistrator.h"
#include "LinkdeckUniversalClient/Container/b.h"
#include "LinkdeckUniversalClient/LifeCycle/BackgroundInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/ExtendedExecution.h"
#include "LinkdeckUniversalClient/LifeCycle/ForegroundInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/LifeCyclePipeHandler.h"
#include "LinkdeckUniversalClient/LifeCycle/ShareActivator.h"
#include "LinkdeckUniversalClient/LifeCycle/StorageInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/TaskActivator.h"
#include "LinkdeckUniversalClient/LifeCycle/UiInitializer.h"
#include "LinkdeckUniversalClient/UiContext.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"

namespace LinkdeckUniversalClient::Container {

using Brindlewave::AppService::AppServiceConsumer;
using Brindlewave::AppService::AppServicePipe;
using Brindlewave::AppService::IAppServicePipe;
using Brindlewave::Ipc::AsyncIpcMessageCoder;
using Brindlewave::Ipc::AsyncIpcPipe;
using Brindlewave::Ipc::IIpcConnectableDuplexPipe;
using Brindlewave::Ipc::IIpcDuplexPipe;
using Brindlewave::Tasks::PendingTasksStore;
using LinkdeckPwa::Feature;
using LinkdeckSession::Configuration::BuildConfig;
using plat::ioc::Component;

void UiContextInstaller::Install(plat::ioc::Container& container) {
    container.Register(Component<UiContext>().For<LinkdeckSession::UI::IUiContext>());
}

// One task per activation: an instance keeps its activation's deferral and call list.
void PhoneTaskInstaller::Install(plat::ioc::Container& container) {
    container.Register(Component<BackgroundWork::Tasks::PhoneTask>().LifestyleTransient());
}

void DesktopAppServiceInstaller::Install(plat::ioc::Container& container) {
    if (!BuildConfig::Instance()->HasFeature(Feature::DesktopProcess)) {
        return;
    }
    const std::string desktop(b::AppServiceDesktop);
    const std::string lifecycle(b::AppServiceLifecycle);
    container.Register(
        Component<AsyncIpcMessageCoder>(),
        // One store per two-phase pipe: a disconnection cancels every wait of its store.
        Component<PendingTasksStore>().LifestyleTransient(),
        Component<AppServicePipe>().For<IAppServicePipe, IIpcConnectableDuplexPipe>().Named(desktop),
        Component<AsyncIpcPipe>()
            .For<IIpcConnectableDuplexPipe>()
            .DependsOn<IIpcConnectableDuplexPipe>(desktop)
            .IsDefault(),
        Component<AppServiceConsumer>().DependsOn<IAppServicePipe>(desktop).IsDefault(),
        Component<AppServicePipe>().For<IAppServicePipe, IIpcConnectableDuplexPipe>().Named(lifecycle),
        Component<AsyncIpcPipe>()
            .For<IIpcConnectableDuplexPipe, IIpcDuplexPipe>()
            .DependsOn<IIpcConnectableDuplexPipe>(lifecycle)
            .Named(std::string(b::AppServiceLifecycleAsync)),
        Component<AppServiceConsumer>()
            .DependsOn<IAppServicePipe>(lifecycle)
            .Named(std::string(b::AppServiceLifecycleConsumer)));
}

void ExternalAppServiceInstaller::Install(plat::ioc::Container& container) {
    if (!BuildConfig::Instance()->HasFeature(Feature::ExternalAppServiceProvider)) {
        return;
    }
    container.Register(Component<AppService::ExternalAppServiceStarter>().DependsOn<AppServiceConsumer>(
        std::string(LinkdeckSession::Container::ObjectNames::ExternalAppServiceConsumer)));
}

namespace {

// The companion's life-cycle service and its desktop pipe: the handler listens on the
// life-cycle two-phase pipe, the reconnector watches the desktop pipe, and the desktop starter
// takes the default (desktop) consumer and two-phase pipe. The composition adds the pipe's
// receivers to DesktopPipeReceivers.
void RegisterDesktopPipeServices(plat::ioc::Container& container) {
    container.Register(
        Component<LifeCycle::LifeCyclePipeHandler>().DependsOn<IIpcDuplexPipe>(
            std::string(b::AppServiceLifecycleAsync)),
        Component<AppService::LifeCycleAppServiceStarter>().DependsOn<AppServiceConsumer>(
            std::string(b::AppServiceLifecycleConsumer)),
        Component<AppService::DesktopPipeReconnector>()
            .For<AppService::DesktopPipeReconnector, AppService::IDesktopPipeReconnector>()
            .DependsOn<IIpcConnectableDuplexPipe>(std::string(b::AppServiceDesktop)),
        Component<AppService::DesktopPipeReceivers>(), Component<AppService::DesktopAppServiceStarter>());
}

}  // namespace

// The start-up chain, its activators, the task registrations and the background-worker
// control. Those of the companion's process killer and desktop pipe follow a DesktopProcess
// test.
void LifeCycleInstaller::Install(plat::ioc::Container& container) {
    using BackgroundWork::Settings::BackgroundStateSettings;
    using BackgroundWork::Settings::IBackgroundStateSettings;
    container.Register(
        Component<LifeCycle::ForegroundInitializer>().For<LifeCycle::IForegroundInitializer>(),
        Component<Background::FgBgSwitcher>().For<Background::IFgBgSwitcher>(),
        Component<LifeCycle::BackgroundInitializer>().For<LifeCycle::IBackgroundInitializer>(),
        Component<LifeCycle::ExtendedExecution>(),
        Component<LifeCycle::UiInitializer>().For<LifeCycle::IUiInitializer>(),
        Component<Background::TaskRegistrator>().For<Background::ITaskRegistrator>(),
        Component<LifeCycle::TaskActivator>().For<LifeCycle::TaskActivator, LifeCycle::ITaskActivator>(),
        Component<LifeCycle::ShareActivator>().For<LifeCycle::IShareActivator>(),
        Component<LifeCycle::StorageInitializer>(),
        Component<Background::HandsfreeTaskRegistrator>().For<Background::HandsfreeTaskRegistrator,
                                                               Background::IHandsfreeTaskRegistrator>(),
        // The window's one controller of the background workers, over the shared worker state.
        Component<Background::BackgroundTaskController>().For<LinkdeckSession::Background::IBackgroundTaskController>(),
        Component<BackgroundStateSettings>().For<IBackgroundStateSettings>());
    if (!BuildConfig::Instance()->HasFeature(Feature::DesktopProcess)) {
        return;
    }
    using LinkdeckSession::Win32IpcUtils::IWin32IpcUtils;
    using LinkdeckSession::Win32IpcUtils::Win32IpcUtilsClient;
    container.Register(Component<Win32IpcUtilsClient>().For<IWin32IpcUtils>().DependsOn<IIpcDuplexPipe>(
        std::string(b::AppServiceLifecycleAsync)));
    RegisterDesktopPipeServices(container);
}

std::vector<std::shared_ptr<plat::ioc::IInstaller>> ShellInstallers() {
    return {std::make_shared<UiContextInstaller>(), std::make_shared<PhoneTaskInstaller>(),
            std::make_shared<DesktopAppServiceInstaller>(),
            std::make_shared<ExternalAppServiceInstaller>(), std::make_shared<LifeCycleInstaller>()};
}

}  // namespace LinkdeckUniversalClient::Container
