#include "LinkdeckUniversalClient/AppService/DesktopAppServiceStarter.h"

#include <utility>

#include "Common/Logging/Logger.h"
#include "ServiceRegistration.h"
#include "plat/Exception.h"
#include "plat/appmodel/PackageFacts.h"

namespace LinkdeckUniversalClient::AppService {

using Brindlewave::AppService::AppServiceConsumer;
using Brindlewave::AppService::AppServiceConsumerRouter;
using Brindlewave::Ipc::IIpcConnectableDuplexPipe;
using Brindlewave::UiCommon::Logger;

DesktopAppServiceStarter::DesktopAppServiceStarter(std::shared_ptr<AppServiceConsumerRouter> router,
                                                   std::shared_ptr<AppServiceConsumer> consumer,
                                                   std::shared_ptr<DesktopPipeReconnector> reconnector,
                                                   std::shared_ptr<IIpcConnectableDuplexPipe> pipe,
                                                   std::shared_ptr<DesktopPipeReceivers> receivers,
                                                   std::string trustedFamilyName)
    : _router(std::move(router)),
      _consumer(std::move(consumer)),
      _reconnector(std::move(reconnector)),
      _pipe(std::move(pipe)),
      _receivers(std::move(receivers)),
      _trustedFamilyName(trustedFamilyName.empty() ? std::string(plat::appmodel::PackageFamilyName())
                                                   : std::move(trustedFamilyName)) {
    if (!_router || !_consumer || !_reconnector || !_receivers) {
        throw plat::ArgumentNullException("Value cannot be null.");
    }
}

std::shared_ptr<DesktopAppServiceStarter> DesktopAppServiceStarter::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<DesktopAppServiceStarter>(
        resolver.Component<AppServiceConsumerRouter>("router"),
        resolver.Component<AppServiceConsumer>("consumer"),
        resolver.Component<DesktopPipeReconnector>("reconnector"),
        resolver.Component<IIpcConnectableDuplexPipe>("pipe"),
        resolver.Component<DesktopPipeReceivers>("receivers"));
}

void DesktopAppServiceStarter::Start() {
    Logger::LogFunction();
    Register();
    UpdatePipeServices(_pipe);
}

void DesktopAppServiceStarter::Register() {
    detail::RegisterService(*_router, ServiceName, _trustedFamilyName,
                            [consumer = _consumer, reconnector = _reconnector](auto taskInstance,
                                                                                auto details) {
                                reconnector->SetAppServiceTask(taskInstance);
                                consumer->ConsumeAppService(std::move(taskInstance), std::move(details));
                            });
}

void DesktopAppServiceStarter::UpdatePipeServices(const std::shared_ptr<IIpcConnectableDuplexPipe>& pipe) {
    Logger::Log(pipe ? "Pipe set" : "Pipe not set", "UpdatePipeServices");
    if (!pipe) {
        return;
    }
    for (const auto& receiver : _receivers->Snapshot()) {
        receiver(pipe);
    }
}

}  // namespace LinkdeckUniversalClient::AppService
