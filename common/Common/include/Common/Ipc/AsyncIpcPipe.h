#pragma once

// The two-phase request/result protocol over any connectable duplex pipe (see
// AsyncIpcMessageCoder.h for the messages). A receiver acknowledges each request at once with
// a status reply, and later sends the actual result as a separate message carrying the
// request's id; the sender's SendMessageWithResult completes with that result. The same class
// runs at both ends of a channel, and requests may be in flight both ways at once.
//
// Threads: MessageReceived and ConnectionStateChanged are raised on whatever thread the
// underlying pipe raises its own events (for app services, the context captured by the
// connection). Cross-thread state lives in the pending-result store. Every member is safe from
// any thread.
//
// Lifetime: the object does not own the underlying pipe's life; it unsubscribes from it on
// Dispose or destruction. A raise already in flight on another thread may still reach the
// handlers afterwards; they do nothing once disposed.

#include <memory>

#include "Common/Ipc/AsyncIpcMessageCoder.h"
#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "Common/Tasks/PendingTasksStore.h"
#include "plat/IDisposable.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Ipc {

class AsyncIpcPipe final : public IIpcConnectableDuplexPipe, public plat::IDisposable {
public:
    // Subscribes to the underlying pipe's MessageReceived and ConnectionStateChanged.
    AsyncIpcPipe(std::shared_ptr<IIpcConnectableDuplexPipe> pipe, AsyncIpcMessageCoder coder,
                 std::shared_ptr<Tasks::PendingTasksStore> pendingTasksStore);
    // For the container: takes the IIpcConnectableDuplexPipe ("pipe"), a copy of the
    // AsyncIpcMessageCoder ("coder") and the PendingTasksStore ("pendingTasksStore").
    [[nodiscard]] static std::shared_ptr<AsyncIpcPipe> Create(plat::ioc::Resolver& resolver);
    ~AsyncIpcPipe() override;

    // Sends the request without an id (no result is expected); completes when the underlying
    // send does, and fails as it fails.
    [[nodiscard]] plat::Task<void> SendMessage(plat::ValueSet message) override;
    // Sends the request with a new id, checks the status reply, then waits for the result
    // without a time limit (bound it with TimeoutAfter where the peer may not answer). A bad
    // status reply fails with IpcException, a failed send as it failed, a disconnection while
    // waiting ends as canceled; each is logged and the id discarded.
    [[nodiscard]] plat::Task<plat::ValueSet> SendMessageWithResult(plat::ValueSet message) override;
    // Each received request of type "message"; its respond function sends the result (and
    // fails with IpcException "request doesn't contain id" for a request sent without one).
    [[nodiscard]] MessageReceivedEvent& MessageReceived() override;
    // Relays the underlying pipe's; on false every request waiting for its result ends canceled.
    [[nodiscard]] ConnectionStateChangedEvent& ConnectionStateChanged() override;
    [[nodiscard]] bool IsConnected() const override;

    // Unsubscribes from the underlying pipe and cancels every waiting request. Idempotent.
    void Dispose() override;

    // What the pipe's handlers share with it (they may outlive it by a raise in flight).
    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace Brindlewave::Ipc
