#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"

#include <utility>

#include "Common/Logging/Logger.h"
#include "CommonUniversal/AppService/AppServiceConnectionValidator.h"
#include "CommonUniversal/AppService/AppServiceError.h"

namespace Brindlewave::AppService {

using UiCommon::level_enum;
using UiCommon::Logger;

void AppServiceConsumerRouter::Register(std::string name, std::optional<std::string> pfn,
                                        StartupFunction startupFunc) {
    std::lock_guard lock(_mutex);
    if (_registrations.contains(name)) {
        throw AppServiceException(AppServiceError::AlreadyRegistered);
    }
    _registrations.emplace(std::move(name), Registration{std::move(pfn), std::move(startupFunc)});
}

void AppServiceConsumerRouter::HandleAppServiceActivation(
    std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance,
    std::shared_ptr<const plat::appmodel::AppServiceTriggerDetails> triggerDetails) {
    std::optional<Registration> registration;
    {
        std::lock_guard lock(_mutex);
        if (const auto found = _registrations.find(triggerDetails->Name());
            found != _registrations.end()) {
            registration = found->second;
        }
    }
    std::string outcome;
    if (!registration) {
        outcome = "no valid handler for " + triggerDetails->Name();
    } else if (!registration->Pfn || AppServiceConnectionValidator::ValidateAppServiceConnection(
                                         *triggerDetails, *registration->Pfn)) {
        Logger::Log("found handler for " + triggerDetails->Name(), "HandleAppServiceActivation");
        registration->StartupFunc(std::move(taskInstance), std::move(triggerDetails));
        return;
    } else {
        outcome = "invalid connection";
    }
    Logger::Log(level_enum::err, outcome, "HandleAppServiceActivation");
    if (const auto& connection = triggerDetails->AppServiceConnection()) {
        connection->Close();
    }
}

}  // namespace Brindlewave::AppService
