#include "LinkdeckUniversalClient/AppService/ExternalAppServiceStarter.h"

#include <utility>

#include "Common/Logging/Logger.h"
#include "LinkdeckSession/Resources.h"
#include "ServiceRegistration.h"
#include "plat/Exception.h"

namespace LinkdeckUniversalClient::AppService {

using Brindlewave::AppService::AppServiceConsumer;
using Brindlewave::AppService::AppServiceConsumerRouter;
using Brindlewave::UiCommon::Logger;

ExternalAppServiceStarter::ExternalAppServiceStarter(std::shared_ptr<AppServiceConsumerRouter> router,
                                                     std::shared_ptr<AppServiceConsumer> consumer,
                                                     std::optional<std::string> trustedPfns)
    : _router(std::move(router)), _consumer(std::move(consumer)), _trustedPfns(std::move(trustedPfns)) {
    if (!_router || !_consumer) {
        throw plat::ArgumentNullException("Value cannot be null.");
    }
}

std::shared_ptr<ExternalAppServiceStarter> ExternalAppServiceStarter::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<ExternalAppServiceStarter>(resolver.Component<AppServiceConsumerRouter>("router"),
                                                       resolver.Component<AppServiceConsumer>("consumer"));
}

void ExternalAppServiceStarter::Start() {
    Logger::LogFunction();
    auto trusted = _trustedPfns ? *_trustedPfns : LinkdeckSession::ResourcesFixed::GetString(TrustedPfnListResource);
    detail::RegisterService(*_router, ServiceName, std::move(trusted),
                            [consumer = _consumer](auto taskInstance, auto details) {
                                consumer->ConsumeAppService(std::move(taskInstance), std::move(details));
                            });
}

}  // namespace LinkdeckUniversalClient::AppService
