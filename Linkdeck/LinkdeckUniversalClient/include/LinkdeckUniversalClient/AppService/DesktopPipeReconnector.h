#pragma once

// Keeps the desktop companion running: when the background task that carries its app-service
// connection is canceled (the companion closed the connection or died), it waits
// ReconnectionDelay on the injected clock and launches the companion again, unless a new
// connection comes first. Reconnect() launches at once.
//
// States: disconnected, waiting to relaunch, relaunching, connected. Each connection cancels
// the pending wait and replaces its cancellation source, so a relaunch only ever follows the
// last disconnection. A wait canceled (by a connection or Cancel) or begun after Dispose ends
// quietly with a log line; nothing is rethrown.
//
// Threads: events arrive on the app-service threads; every member is safe from any thread.
// The relaunch runs detached and holds the reconnector weakly, so a reconnector let go
// without Dispose launches nothing. Own it by a std::shared_ptr (Create makes it so).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"
#include "plat/Cancellation.h"
#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"
#include "LinkdeckUniversalClient/AppService/IDesktopPipeReconnector.h"
#include "plat/appmodel/BackgroundTaskInstance.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckUniversalClient::AppService {

class DesktopPipeReconnector final : public IDesktopPipeReconnector,
                                     public plat::IDisposable,
                                     public std::enable_shared_from_this<DesktopPipeReconnector> {
public:
    // Kept for the log: whether a short session should change the relaunch was never settled.
    static constexpr std::chrono::seconds MinSessionTime{10};
    static constexpr std::chrono::seconds ReconnectionDelay{5};

    // Logs both spans, subscribes to the pipe's connection changes and, when the pipe is
    // connected already, logs "already connected" and acts as on a connection.
    [[nodiscard]] static std::shared_ptr<DesktopPipeReconnector> Create(
        std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe,
        std::shared_ptr<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher> launcher,
        std::shared_ptr<plat::IClock> clock = plat::DefaultClock());
    // For the container: takes the IIpcConnectableDuplexPipe "pipe" (bound to the desktop
    // app-service pipe) and the IDesktopProcessLauncher.
    [[nodiscard]] static std::shared_ptr<DesktopPipeReconnector> Create(plat::ioc::Resolver& resolver);

    DesktopPipeReconnector(const DesktopPipeReconnector&) = delete;
    DesktopPipeReconnector& operator=(const DesktopPipeReconnector&) = delete;
    ~DesktopPipeReconnector() override;

    // Watches `task`, the activation that carries the desktop connection: its cancellation
    // starts a relaunch. A task set before is no longer watched.
    void SetAppServiceTask(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> task);
    // Launches the companion now.
    void Reconnect() override;
    // Cancels the pending relaunch.
    void Cancel() override;
    // Cancels the pending relaunch and every later one; unsubscribes. Idempotent.
    void Dispose() override;

    // The cancellation reason of the last disconnection (a BackgroundTaskCancellationReason);
    // 0 once a connection came.
    [[nodiscard]] std::int32_t get_DisconnectionReason() const noexcept {
        return _disconnectionReason.load();
    }
    [[nodiscard]] bool IsConnected() const noexcept { return _connected.load(); }

    struct Passkey {
        explicit Passkey() = default;
    };
    DesktopPipeReconnector(Passkey,
                           std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe,
                           std::shared_ptr<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher> launcher,
                           std::shared_ptr<plat::IClock> clock);

private:
    void OnConnectionStateChanged(bool connected);
    void HandleAppServiceConnected();
    void OnAppServiceTaskCanceled(const plat::appmodel::IBackgroundTaskInstance& sender,
                                  plat::appmodel::BackgroundTaskCancellationReason reason);
    [[nodiscard]] static plat::Task<void> HandleAppServiceTaskCancelation(
        std::weak_ptr<DesktopPipeReconnector> weak);
    // True when the wait ran its full time.
    [[nodiscard]] plat::Task<bool> RelaunchAfterDelay();
    [[nodiscard]] plat::Task<void> LaunchProcess();

    const std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> _pipe;
    const std::shared_ptr<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher> _launcher;
    const std::shared_ptr<plat::IClock> _clock;
    plat::EventToken _connectionToken;

    mutable std::mutex _mutex;  // guards the source, the watched task and `_disposed`
    plat::CancellationTokenSource _cancellationSource;
    std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> _appServiceTask;
    plat::EventToken _canceledToken;
    bool _disposed = false;

    std::atomic<bool> _connected{false};
    std::atomic<std::int32_t> _disconnectionReason{0};
};

}  // namespace LinkdeckUniversalClient::AppService
