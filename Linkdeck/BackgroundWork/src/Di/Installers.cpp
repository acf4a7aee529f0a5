#include "BackgroundWork/Di/Installers.h"

#include <string>

#include "BackgroundWork/AppService/DesktopAppServiceStarter.h"
#include "BackgroundWork/JsContainer/BackgroundMessageProcessor.h"
#include "BackgroundWork/JsContainer/JsController.h"
#include "BackgroundWork/Session.h"
#include "Common/Ipc/AsyncIpcMessageCoder.h"
#include "Common/Ipc/AsyncIpcPipe.h"
#include "Common/Tasks/PendingTasksStore.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "LinkdeckSession/Ipc/Impl/BgTaskNamedPipeServerValidator.h"
#include "LinkdeckSession/Ipc/Impl/JsonIpcSerialization.h"
#include "LinkdeckSession/Ipc/Impl/NamedPipeServerAllocator.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcServer.h"
#include "LinkdeckSession/Notifications/NotificationHandlerFactories.h"
#include "LinkdeckSession/UI/HeadlessUiContext.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"

namespace BackgroundWork::Di {

using Brindlewave::AppService::AppServiceConsumer;
using Brindlewave::AppService::AppServicePipe;
using Brindlewave::AppService::IAppServicePipe;
using Brindlewave::Background::BackgroundTaskKeeper;
using Brindlewave::Ipc::AsyncIpcMessageCoder;
using Brindlewave::Ipc::AsyncIpcPipe;
using Brindlewave::Ipc::IIpcConnectableDuplexPipe;
using Brindlewave::Tasks::PendingTasksStore;
using plat::ioc::Component;

namespace {

// The push and toast-activation chains of a process without a window: no router in front
// (there is no background task host to hand over to).
std::shared_ptr<LinkdeckSession::Notifications::IPushNotificationHandler> PushChain(plat::ioc::Resolver& resolver) {
    return resolver.Component<LinkdeckSession::Notifications::PushNotificationHandlerFactory>("factory")->Create(
        nullptr);
}

std::shared_ptr<LinkdeckSession::Notifications::INotificationActivationHandler> ActivationChain(
    plat::ioc::Resolver& resolver) {
    return resolver.Component<LinkdeckSession::Notifications::NotificationActivationHandlerFactory>("factory")
        ->Create(nullptr);
}

}  // namespace

// The server's cipher is the session's default one (the window's client resolves the same).
void Installer::Install(plat::ioc::Container& container) {
    using namespace LinkdeckSession::Ipc;
    using namespace LinkdeckSession::Notifications;
    container.Register(
        Component<Session>().For<ISession, Session>(),
        Component<JsContainer::JsController>().For<JsContainer::IJsController>(),
        Component<JsContainer::BackgroundMessageProcessor>(),
        Component<IPushNotificationHandler>().UsingFactory(&PushChain),
        Component<INotificationActivationHandler>().UsingFactory(&ActivationChain),
        Component<LinkdeckSession::UI::HeadlessUiContext>().For<LinkdeckSession::UI::IUiContext>(),
        Component<Logic::StreamIpcServer>().For<Brindlewave::Ipc::IIpcServer>(),
        // One per connection.
        Component<Impl::NamedPipeServerAllocator>()
            .For<Brindlewave::Ipc::IIpcServerConnectionAcceptor>()
            .LifestyleTransient(),
        Component<Impl::JsonIpcSerialization>()
            .For<Brindlewave::Ipc::IIpcSerialization>()
            .LifestyleTransient(),
        Component<Impl::BgTaskNamedPipeServerValidator>().For<Interfaces::IPipeServerValidator>());
}

std::shared_ptr<BackgroundTaskKeeper> DesktopAppServiceInstaller::DesktopAppServiceTaskKeeper(
    plat::ioc::Resolver&) {
    return std::make_shared<BackgroundTaskKeeper>();
}

void DesktopAppServiceInstaller::Install(plat::ioc::Container& container) {
    const std::string pipe(DesktopAppService);
    const std::string keeper(BackgroundTask);
    container.Register(
        Component<BackgroundTaskKeeper>().Named(keeper).UsingFactory(&DesktopAppServiceTaskKeeper),
        Component<AsyncIpcMessageCoder>(),
        // One store per two-phase pipe: a disconnection cancels every wait of its store.
        Component<PendingTasksStore>().LifestyleTransient(),
        Component<AppServicePipe>().For<IAppServicePipe, IIpcConnectableDuplexPipe>().Named(pipe),
        // Also the plain duplex pipe the session's companion-facing objects (the tray icon's
        // handler) take: in the worker it is the one link to the companion.
        Component<AsyncIpcPipe>()
            .For<IIpcConnectableDuplexPipe, Brindlewave::Ipc::IIpcDuplexPipe>()
            .DependsOn<IIpcConnectableDuplexPipe>(pipe)
            .IsDefault(),
        Component<AppServiceConsumer>()
            .DependsOn<IAppServicePipe>(pipe)
            .DependsOn<BackgroundTaskKeeper>(keeper)
            .IsDefault(),
        Component<AppService::DesktopAppServiceStarter>()
            .For<AppService::IDesktopAppServiceStarter, AppService::DesktopAppServiceStarter>());
}

}  // namespace BackgroundWork::Di
