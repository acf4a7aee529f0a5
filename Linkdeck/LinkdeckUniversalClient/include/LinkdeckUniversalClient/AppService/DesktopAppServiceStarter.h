#pragma once

// Offers the desktop companion's app service to the app's own callers only. Each connection's
// task goes to the reconnector (which relaunches the companion when that task is canceled)
// before the connection is bound to the desktop pipe; Start also hands the desktop pipe to the
// components that use it.
//
// Threads: Start on the UI thread during start-up; connections arrive on the app-service
// thread.

#include <memory>
#include <string>
#include <string_view>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "LinkdeckUniversalClient/AppService/DesktopPipeReceivers.h"
#include "LinkdeckUniversalClient/AppService/DesktopPipeReconnector.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckUniversalClient::AppService {

class DesktopAppServiceStarter final {
public:
    static constexpr std::string_view ServiceName = "brindlewave.Linkdeck.pipeappservice";

    // `trustedFamilyName`: the app's own package family name unless a test names another.
    DesktopAppServiceStarter(std::shared_ptr<Brindlewave::AppService::AppServiceConsumerRouter> router,
                             std::shared_ptr<Brindlewave::AppService::AppServiceConsumer> consumer,
                             std::shared_ptr<DesktopPipeReconnector> reconnector,
                             std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe,
                             std::shared_ptr<DesktopPipeReceivers> receivers,
                             std::string trustedFamilyName = {});
    // For the container: takes the AppServiceConsumerRouter, the default AppServiceConsumer and
    // IIpcConnectableDuplexPipe (the desktop ones), the DesktopPipeReconnector and the
    // DesktopPipeReceivers.
    [[nodiscard]] static std::shared_ptr<DesktopAppServiceStarter> Create(plat::ioc::Resolver& resolver);

    // Registers the service, then hands the desktop pipe to the receivers.
    void Start();
    // Registers the service; a second registration only logs.
    void Register();
    // Hands `pipe` to every receiver and logs "Pipe set", or only logs "Pipe not set" without
    // one.
    void UpdatePipeServices(const std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe>& pipe);

private:
    const std::shared_ptr<Brindlewave::AppService::AppServiceConsumerRouter> _router;
    const std::shared_ptr<Brindlewave::AppService::AppServiceConsumer> _consumer;
    const std::shared_ptr<DesktopPipeReconnector> _reconnector;
    const std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> _pipe;
    const std::shared_ptr<DesktopPipeReceivers> _receivers;
    const std::string _trustedFamilyName;
};

}  // namespace LinkdeckUniversalClient::AppService
