#pragma once

// Serves one app service's incoming connections, one at a time: keeps the activation's
// background task alive and binds its connection to the service's pipe until the peer closes
// it, the owner gives it up, or the keeper ends the task. A new activation replaces the
// previous connection and task.
//
// Threads: constructed on a thread with a synchronization context (the UI thread); the pipe
// releases that the keeper's events cause are posted there. Activations and platform events
// may come from any thread. Must be owned by a shared_ptr (Create makes it so).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "CommonUniversal/AppService/IAppServicePipe.h"
#include "CommonUniversal/Background/BackgroundTaskKeeper.h"
#include "plat/IDisposable.h"
#include "plat/SyncContext.h"
#include "plat/appmodel/AppServiceConnection.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::AppService {

class AppServiceConsumer final : public plat::IDisposable,
                                 public std::enable_shared_from_this<AppServiceConsumer> {
public:
    // Keeps both, captures the current synchronization context and subscribes to the keeper's
    // ReleasingTask.
    [[nodiscard]] static std::shared_ptr<AppServiceConsumer> Create(
        std::shared_ptr<IAppServicePipe> appServicePipe,
        std::shared_ptr<Background::BackgroundTaskKeeper> taskKeeper);
    // For the container: takes the IAppServicePipe and the BackgroundTaskKeeper.
    [[nodiscard]] static std::shared_ptr<AppServiceConsumer> Create(plat::ioc::Resolver& resolver);

    // Keeps the task, then binds the activation's connection to the pipe (after releasing
    // the pipe's previous one): the pipe reports connected.
    void ConsumeAppService(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance,
                           std::shared_ptr<const plat::appmodel::AppServiceTriggerDetails> details);
    // Releases the pipe's connection, then the task.
    void ReleaseAppService();
    // Unsubscribes from the keeper and the bound connection. Idempotent.
    void Dispose() override;

    struct Passkey {
        explicit Passkey() = default;
    };
    AppServiceConsumer(Passkey, std::shared_ptr<IAppServicePipe> appServicePipe,
                       std::shared_ptr<Background::BackgroundTaskKeeper> taskKeeper);

private:
    void OnServiceClosed(const plat::appmodel::IAppServiceConnection* connection,
                         const plat::Guid& instanceId);
    void OnReleasingTask(const std::shared_ptr<Background::BackgroundTaskKeeperDeferral>& deferral);

    std::shared_ptr<Background::BackgroundTaskKeeper> _taskKeeper;
    std::shared_ptr<IAppServicePipe> _appServicePipe;
    std::shared_ptr<plat::SyncContext> _syncContext;
    plat::EventToken _releasingToken;

    std::mutex _mutex;  // guards the bound connection and its subscription
    std::shared_ptr<plat::appmodel::IAppServiceConnection> _connection;
    plat::EventToken _closedToken;
    // Counts bindings, so that a posted release meant for an earlier binding leaves a later
    // one alone.
    std::atomic<std::uint64_t> _binding{0};
    std::atomic<bool> _disposed{false};
};

}  // namespace Brindlewave::AppService
