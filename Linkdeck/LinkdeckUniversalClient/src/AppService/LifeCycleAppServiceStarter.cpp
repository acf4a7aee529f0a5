#include "LinkdeckUniversalClient/AppService/LifeCycleAppServiceStarter.h"

#include <utility>

#include "Common/Logging/Logger.h"
#include "ServiceRegistration.h"
#include "plat/Exception.h"
#include "plat/appmodel/PackageFacts.h"

namespace LinkdeckUniversalClient::AppService {

using Brindlewave::AppService::AppServiceConsumer;
using Brindlewave::AppService::AppServiceConsumerRouter;
using Brindlewave::UiCommon::Logger;

LifeCycleAppServiceStarter::LifeCycleAppServiceStarter(
    std::shared_ptr<AppServiceConsumerRouter> router, std::shared_ptr<AppServiceConsumer> consumer,
    std::shared_ptr<LifeCycle::LifeCyclePipeHandler> pipeHandler, std::string trustedFamilyName)
    : _router(std::move(router)),
      _consumer(std::move(consumer)),
      _pipeHandler(std::move(pipeHandler)),
      _trustedFamilyName(trustedFamilyName.empty() ? std::string(plat::appmodel::PackageFamilyName())
                                                   : std::move(trustedFamilyName)) {
    if (!_router || !_consumer || !_pipeHandler) {
        throw plat::ArgumentNullException("Value cannot be null.");
    }
}

std::shared_ptr<LifeCycleAppServiceStarter> LifeCycleAppServiceStarter::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<LifeCycleAppServiceStarter>(
        resolver.Component<AppServiceConsumerRouter>("router"),
        resolver.Component<AppServiceConsumer>("consumer"),
        resolver.Component<LifeCycle::LifeCyclePipeHandler>("pipeHandler"));
}

void LifeCycleAppServiceStarter::Start() {
    Logger::LogFunction();
    Register();
    _pipeHandler->Listen();
}

void LifeCycleAppServiceStarter::Register() {
    detail::RegisterService(*_router, ServiceName, _trustedFamilyName,
                            [consumer = _consumer](auto taskInstance, auto details) {
                                consumer->ConsumeAppService(std::move(taskInstance), std::move(details));
                            });
}

}  // namespace LinkdeckUniversalClient::AppService
