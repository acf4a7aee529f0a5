#include "LinkdeckUniversalClient/Container/ShellInstallers.h"

#include <string>

#include "BackgroundWork/Tasks/PhoneTask.h"
#include "Common/Ipc/AsyncIpcMessageCoder.h"
#include "Common/Ipc/AsyncIpcPipe.h"
#include "Common/Tasks/PendingTasksStore.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckUniversalClient/Container/b.h"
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

// Its one row (ExternalAppServiceStarter, bound to ObjectNames' "appservice.external.consumer",
// with ExternalAppServiceProvider only) comes with the starter.
void ExternalAppServiceInstaller::Install(plat::ioc::Container&) {}

// Its rows come with the start-up chain and the background-task control; those of the desktop
// pipe follow a DesktopProcess test.
void LifeCycleInstaller::Install(plat::ioc::Container&) {}

std::vector<std::shared_ptr<plat::ioc::IInstaller>> ShellInstallers() {
    return {std::make_shared<UiContextInstaller>(), std::make_shared<PhoneTaskInstaller>(),
            std::make_shared<DesktopAppServiceInstaller>(),
            std::make_shared<ExternalAppServiceInstaller>(), std::make_shared<LifeCycleInstaller>()};
}

}  // namespace LinkdeckUniversalClient::Container
