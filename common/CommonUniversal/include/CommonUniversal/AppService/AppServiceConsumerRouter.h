#pragma once

// Where incoming app-service connections go: each service the app registered at start-up,
// with the callers it trusts and the function that takes its activations.
//
// Threads: activations arrive on the platform's thread (the transport's, on Linux) while
// start-up may still register; the map is guarded by a mutex, which is not held while a start
// function runs.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "plat/appmodel/AppServiceConnection.h"
#include "plat/appmodel/BackgroundTaskInstance.h"

namespace Brindlewave::AppService {

class AppServiceConsumerRouter final {
public:
    using StartupFunction =
        std::function<void(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>,
                           std::shared_ptr<const plat::appmodel::AppServiceTriggerDetails>)>;

    struct Registration {
        // The trusted package family names, ";"-separated; none accepts any caller.
        std::optional<std::string> Pfn;
        StartupFunction StartupFunc;
    };

    // Adds the service `name` (exact, case-sensitive). A name already registered fails with
    // AppServiceException(AlreadyRegistered) and keeps the first registration.
    void Register(std::string name, std::optional<std::string> pfn, StartupFunction startupFunc);

    // Hands the activation to its service's start function when the service is registered
    // and trusts the caller; otherwise logs why at err ("no valid handler for <name>",
    // "invalid connection") and closes the connection at once.
    void HandleAppServiceActivation(
        std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance,
        std::shared_ptr<const plat::appmodel::AppServiceTriggerDetails> triggerDetails);

private:
    std::mutex _mutex;  // guards `_registrations`
    std::map<std::string, Registration, std::less<>> _registrations;
};

}  // namespace Brindlewave::AppService
