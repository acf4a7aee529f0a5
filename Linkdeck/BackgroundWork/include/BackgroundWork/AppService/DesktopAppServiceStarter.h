#pragma once

// The worker's side of the app service the window talks to it over
// ("brindlewave.Linkdeck.bgappservice", for the app's own package only): each connection is
// bound to the worker's desktop pipe, which carries the window's teardown request, its log
// settings and the hands-free UI's messages.
//
// Threads: Register and UpdatePipeServices on the main dispatcher; connections arrive on the
// app-service thread.

#include <memory>
#include <string>
#include <string_view>

#include "BackgroundWork/AppService/IDesktopAppServiceStarter.h"
#include "BackgroundWork/TeardownRequestListener.h"
#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "LinkdeckSession/Handsfree/HandsfreeUiProxy.h"
#include "LinkdeckSession/Log/LogLevelNotifier.h"
#include "plat/ioc/Resolver.h"

namespace BackgroundWork::AppService {

class DesktopAppServiceStarter final : public IDesktopAppServiceStarter {
public:
    static constexpr std::string_view ServiceName = "brindlewave.Linkdeck.bgappservice";

    struct Dependencies {
        std::shared_ptr<Brindlewave::AppService::AppServiceConsumerRouter> router;
        std::shared_ptr<Brindlewave::AppService::AppServiceConsumer> consumer;
        std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe;
        std::shared_ptr<TeardownRequestListener> teardownListener;
        std::shared_ptr<LinkdeckSession::Log::LogLevelNotifier> logLevelNotifier;
        std::shared_ptr<LinkdeckSession::Handsfree::HandsfreeUiProxy> handsfreeUiProxy;
        // The only callers trusted; empty: the app's own package family name.
        std::string trustedFamilyName;
    };

    // plat::ArgumentNullException when a component is missing.
    explicit DesktopAppServiceStarter(Dependencies dependencies);
    // For the container: "router", "consumer" and "pipe" (the worker's desktop ones),
    // "logLevelNotifier", "handsfreeUiProxy"; the process's teardown listener.
    [[nodiscard]] static std::shared_ptr<DesktopAppServiceStarter> Create(plat::ioc::Resolver& resolver);

    // Registers the service; a second registration only logs.
    void Register() override;
    void Start() override;
    // Hands the desktop pipe to the teardown listener, the log-level notifier and the
    // hands-free UI proxy.
    void UpdatePipeServices() override;

private:
    const Dependencies dependencies_;
};

}  // namespace BackgroundWork::AppService
