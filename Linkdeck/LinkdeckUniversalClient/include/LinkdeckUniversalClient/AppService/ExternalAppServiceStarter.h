#pragma once

// Offers the app service through which other apps send the app files and requests, to the
// packages of the fixed string resource "TrustedPfnList" only (";"-separated; empty or
// missing trusts nobody).
//
// Threads: Start on the UI thread during start-up; connections arrive on the app-service
// thread and go to the external consumer.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckUniversalClient::AppService {

class ExternalAppServiceStarter final {
public:
    static constexpr std::string_view ServiceName = "brindlewave.linkdeck.appService";
    static constexpr std::string_view TrustedPfnListResource = "TrustedPfnList";

    // `trustedPfns`: the resource's list unless a test gives one.
    ExternalAppServiceStarter(std::shared_ptr<Brindlewave::AppService::AppServiceConsumerRouter> router,
                              std::shared_ptr<Brindlewave::AppService::AppServiceConsumer> consumer,
                              std::optional<std::string> trustedPfns = std::nullopt);
    // For the container: takes the AppServiceConsumerRouter and the AppServiceConsumer
    // "consumer" (bound to the external consumer).
    [[nodiscard]] static std::shared_ptr<ExternalAppServiceStarter> Create(plat::ioc::Resolver& resolver);

    // Registers the service; a second registration only logs.
    void Start();

private:
    const std::shared_ptr<Brindlewave::AppService::AppServiceConsumerRouter> _router;
    const std::shared_ptr<Brindlewave::AppService::AppServiceConsumer> _consumer;
    const std::optional<std::string> _trustedPfns;
};

}  // namespace LinkdeckUniversalClient::AppService
