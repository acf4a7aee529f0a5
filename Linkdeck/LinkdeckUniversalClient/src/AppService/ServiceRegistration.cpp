#include "ServiceRegistration.h"

#include <utility>

#include "Common/Logging/Logger.h"
#include "CommonUniversal/AppService/AppServiceError.h"

namespace LinkdeckUniversalClient::AppService::detail {

using Brindlewave::AppService::AppServiceError;
using Brindlewave::AppService::AppServiceException;
using Brindlewave::UiCommon::Logger;

void RegisterService(Brindlewave::AppService::AppServiceConsumerRouter& router, std::string_view name,
                     std::string trustedPfns,
                     Brindlewave::AppService::AppServiceConsumerRouter::StartupFunction startup) {
    try {
        // Always a list, never "none": the router would take none as "any caller".
        router.Register(std::string(name), std::move(trustedPfns), std::move(startup));
    } catch (const AppServiceException& error) {
        if (error.Error() != AppServiceError::AlreadyRegistered) {
            throw;
        }
        Logger::Log("already registerd", "Register");
    }
}

}  // namespace LinkdeckUniversalClient::AppService::detail
