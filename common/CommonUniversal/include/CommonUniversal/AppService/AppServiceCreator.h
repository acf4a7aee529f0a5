#pragma once

// Opens outgoing app-service connections and binds them to a pipe.

#include <memory>
#include <string>

#include "CommonUniversal/AppService/IAppServicePipe.h"
#include "plat/appmodel/AppServiceConnection.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::AppService {

class AppServiceCreator final {
public:
    // `connections` makes the platform connections (the bus in tests, the socket transport
    // on Linux).
    AppServiceCreator(std::shared_ptr<IAppServicePipe> appServicePipe,
                      std::shared_ptr<plat::appmodel::IAppServiceConnectionFactory> connections);
    // For the container: takes the IAppServicePipe and the IAppServiceConnectionFactory.
    [[nodiscard]] static std::shared_ptr<AppServiceCreator> Create(plat::ioc::Resolver& resolver);

    // Opens `serviceName` of the app `packageFamilyName`; on Success releases the pipe's
    // connection and binds the new one. Returns the platform's status as it is, or Unknown
    // (after an err line) when a step fails.
    [[nodiscard]] plat::Task<plat::appmodel::AppServiceConnectionStatus> CreateAppService(
        std::string serviceName, std::string packageFamilyName);
    // Releases the pipe's connection.
    void ReleaseAppService();

private:
    std::shared_ptr<IAppServicePipe> _appServicePipe;
    std::shared_ptr<plat::appmodel::IAppServiceConnectionFactory> _connections;
};

}  // namespace Brindlewave::AppService
