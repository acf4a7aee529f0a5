#pragma once

// The worker's side of the app service "brindlewave.Linkdeck.bgappservice" as the app-service
// entry point drives it: it opens the service once the container is built and hands the
// service's pipe to the listeners that talk over it. Resolved from the process's container and
// called on the main dispatcher.

namespace BackgroundWork::AppService {

class IDesktopAppServiceStarter {
public:
    IDesktopAppServiceStarter() = default;
    IDesktopAppServiceStarter(const IDesktopAppServiceStarter&) = delete;
    IDesktopAppServiceStarter& operator=(const IDesktopAppServiceStarter&) = delete;
    virtual ~IDesktopAppServiceStarter() = default;

    // Opens the service for the package. A second call may fail with
    // AppServiceException(AlreadyRegistered), which the caller tolerates.
    virtual void Register() = 0;
    virtual void Start() = 0;
    // Hands the service's pipe to the teardown-request listener and the other pipe users.
    virtual void UpdatePipeServices() = 0;
};

}  // namespace BackgroundWork::AppService
