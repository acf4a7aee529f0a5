#pragma once

// Offers the life-cycle app service, through which the desktop companion asks the app to quit.
// Only the app's own callers are trusted, so no other program can make the app quit.
//
// Threads: Start on the UI thread during start-up; connections arrive on the app-service
// thread and go to the life-cycle consumer.

#include <memory>
#include <string>
#include <string_view>

#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "LinkdeckUniversalClient/LifeCycle/LifeCyclePipeHandler.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckUniversalClient::AppService {

class LifeCycleAppServiceStarter final {
public:
    static constexpr std::string_view ServiceName = "brindlewave.Linkdeck.lcappservice";

    // `trustedFamilyName`: the app's own package family name unless a test names another.
    LifeCycleAppServiceStarter(std::shared_ptr<Brindlewave::AppService::AppServiceConsumerRouter> router,
                               std::shared_ptr<Brindlewave::AppService::AppServiceConsumer> consumer,
                               std::shared_ptr<LifeCycle::LifeCyclePipeHandler> pipeHandler,
                               std::string trustedFamilyName = {});
    // For the container: takes the AppServiceConsumerRouter, the AppServiceConsumer "consumer"
    // (bound to the life-cycle consumer) and the LifeCyclePipeHandler.
    [[nodiscard]] static std::shared_ptr<LifeCycleAppServiceStarter> Create(plat::ioc::Resolver& resolver);

    // Registers the service and lets the pipe handler listen.
    void Start();
    // Registers the service; a second registration only logs.
    void Register();

private:
    const std::shared_ptr<Brindlewave::AppService::AppServiceConsumerRouter> _router;
    const std::shared_ptr<Brindlewave::AppService::AppServiceConsumer> _consumer;
    const std::shared_ptr<LifeCycle::LifeCyclePipeHandler> _pipeHandler;
    const std::string _trustedFamilyName;
};

}  // namespace LinkdeckUniversalClient::AppService
