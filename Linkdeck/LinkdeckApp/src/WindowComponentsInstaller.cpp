/*
 * Puts the window process's own components into the container in a single Register call, then runs
 * the completion callback. The web view factory and the I/O service come from the parts given at
 * construction, while the other rows name only types for the container to build.
 */
#include "WindowComponentsInstaller.h"

#include "Common/Ipc/IIpcSerialization.h"
#include "Common/Ipc/IIpcStreamConnector.h"
#include "Common/Ipc/IIpcStreamPipe.h"
#include "CommonUniversal/Background/TaskController.h"
#include "LinkdeckSession/Ipc/Impl/BgTaskNamedPipeClientValidator.h"
#include "LinkdeckSession/Ipc/Impl/JsonIpcSerialization.h"
#include "LinkdeckSession/Ipc/Impl/NamedPipeClientAllocator.h"
#include "LinkdeckSession/Ipc/Impl/NamedPipeConnector.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcClient.h"
#include "LinkdeckUniversalClient/LifeCycle/UiInitializer.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"

namespace LinkdeckApp::detail {

using plat::ioc::Component;

// The factory lambdas copy what they need out of `parts_`, so the registered rows do not refer
// back to this installer. The I/O row returns the same running service on every call, which keeps
// the pipe's sockets on the one the process started.
void WindowComponentsInstaller::Install(plat::ioc::Container& container) {
    using namespace LinkdeckSession::Ipc;
    using LinkdeckUniversalClient::LifeCycle::IUiInitializer;
    using LinkdeckUniversalClient::LifeCycle::UiInitializer;
    container.Register(
        Component<UiInitializer>()
            .For<IUiInitializer>()
            .Named(kUiInitializerName)
            .IsDefault()
            .UsingFactory([makeWebView = parts_.makeWebView](plat::ioc::Resolver&) {
                return std::make_shared<UiInitializer>(makeWebView);
            }),
        Component<Brindlewave::Background::TaskController>().For<Brindlewave::Background::ITaskController>(),
        Component<plat::net::IoService>().UsingFactory([io = parts_.io](plat::ioc::Resolver&) { return io; }),
        Component<Logic::StreamIpcClient>().For<Brindlewave::Ipc::IIpcStreamPipe>(),
        // One per message: the client releases each after its connection.
        Component<Impl::NamedPipeClientAllocator>().For<Brindlewave::Ipc::IIpcStreamConnector>().LifestyleTransient(),
        Component<Impl::NamePipeClientFix::NamedPipeConnector>().LifestyleTransient(),
        Component<Impl::JsonIpcSerialization>().For<Brindlewave::Ipc::IIpcSerialization>().LifestyleTransient(),
        Component<Impl::BgTaskNamedPipeClientValidator>().For<Interfaces::IPipeClientValidator>());
    // Must come after Register: the callback that the window process passes resolves components
    // from the container before it reports the milestone. An empty callback is allowed and
    // skipped.
    if (parts_.onInstalled) {
        parts_.onInstalled();
    }
}

}  // namespace LinkdeckApp::detail
