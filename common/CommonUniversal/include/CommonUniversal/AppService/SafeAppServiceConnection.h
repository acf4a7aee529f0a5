#pragma once

// Wraps one platform app-service connection so that nothing else touches it: requests go out
// one at a time (each waits for its response before the next starts), every platform failure
// becomes an AppServiceException, incoming requests and the closing are delivered on the
// context that created the wrapper, and the platform connection is closed exactly once.
//
// Threads: constructed on the thread whose synchronization context receives the events (the
// UI thread; without a context they are raised inline on the platform's thread). Every other
// member is safe from any thread; the lock is never held while subscribers run. Must be owned
// by a shared_ptr (the container makes it so).

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "Common/Tasks/AsyncLock.h"
#include "CommonUniversal/AppService/AppServiceIncomingRequestWrapper.h"
#include "plat/Cancellation.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/SyncContext.h"
#include "plat/appmodel/AppServiceConnection.h"

namespace Brindlewave::AppService {

class SafeAppServiceConnection final
    : public plat::IDisposable,
      public std::enable_shared_from_this<SafeAppServiceConnection> {
public:
    using RequestReceivedEvent =
        plat::Event<const std::shared_ptr<AppServiceIncomingRequestWrapper>&>;
    using ConnectionClosedEvent = plat::Event<plat::appmodel::AppServiceClosedStatus>;

    // Captures the calling thread's synchronization context.
    SafeAppServiceConnection();
    SafeAppServiceConnection(const SafeAppServiceConnection&) = delete;
    SafeAppServiceConnection& operator=(const SafeAppServiceConnection&) = delete;
    // Closes the platform connection if Dispose never ran.
    ~SafeAppServiceConnection() override;

    // Takes the platform connection and subscribes to its events. Called once, right after
    // construction.
    void Init(std::shared_ptr<plat::appmodel::IAppServiceConnection> connection);

    // Sends under the connection's lock and completes with the response's message. Fails with
    // AppServiceException: InvalidRequest for a missing request, InvalidConnection when the
    // connection is closed, CommunicationError for a failed send (disposal during the wait
    // included) or a status other than Success.
    [[nodiscard]] plat::Task<plat::ValueSet> SendRequest(std::optional<plat::ValueSet> request);

    [[nodiscard]] RequestReceivedEvent& RequestReceived() noexcept { return _requestReceived; }
    // Raised once, when the peer or the platform ended the connection (not after Dispose).
    [[nodiscard]] ConnectionClosedEvent& ConnectionClosed() noexcept { return _connectionClosed; }

    // Fails a send waiting for its response at once, then closes the platform connection once
    // the lock is free. Later calls do nothing.
    void Dispose() override;

private:
    struct Subscribed {
        std::shared_ptr<plat::appmodel::IAppServiceConnection> connection;
        plat::EventToken requestToken;
        plat::EventToken closedToken;
    };

    [[nodiscard]] std::shared_ptr<plat::appmodel::IAppServiceConnection> CurrentConnection() const;
    [[nodiscard]] plat::Task<std::optional<plat::ValueSet>> SendLocked(plat::ValueSet request);
    // Caller holds `_mutex`. True when this call closed the connection.
    bool CloseConnectionLocked();
    void OnRequestReceived(
        const std::shared_ptr<plat::appmodel::AppServiceRequestReceivedEventArgs>& args);
    void OnServiceClosed(plat::appmodel::AppServiceClosedStatus status);

    RequestReceivedEvent _requestReceived;
    ConnectionClosedEvent _connectionClosed;
    mutable std::mutex _connectionGuard;  // guards `_connection`
    Subscribed _connection;
    Tasks::AsyncLock _mutex;
    std::shared_ptr<plat::SyncContext> _syncContext;
    plat::CancellationTokenSource _cancellationToken;
    std::atomic<bool> _disposed{false};
};

}  // namespace Brindlewave::AppService
