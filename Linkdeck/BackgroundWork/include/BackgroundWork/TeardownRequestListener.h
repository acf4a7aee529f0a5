#pragma once

// Listens on the worker's app-service pipe for the window's request to tear down (a message
// holding "die"; its value is not inspected). A request marks the worker Suspended and raises
// SuspendRequested; once the worker has torn down, Respond answers {"die": "ok"} on the pipe
// that carried the request. A disconnection of the pipe forgets the request.
//
// One per process (Instance()); tests make their own.
//
// Threads: any. Messages and disconnections arrive on the pipe's thread and SuspendRequested is
// raised there, outside the listener's lock; handlers must hop off it themselves. Own it by a
// std::shared_ptr: the pipe's handlers hold it weakly.

#include <memory>
#include <mutex>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "plat/Event.h"
#include "plat/Task.h"

namespace BackgroundWork {

class TeardownRequestListener final : public std::enable_shared_from_this<TeardownRequestListener> {
public:
    using SuspendRequestedEvent = plat::Event<>;

    [[nodiscard]] static std::shared_ptr<TeardownRequestListener> Instance();

    // Keeps `pipe` (null: none) and listens to it, after letting go of the pipe held before;
    // the same pipe again stays subscribed once.
    void SetPipe(std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe);

    // Answers the pending request once, on the pipe that carried it; nothing to send without
    // one. A failed send is logged, never thrown.
    [[nodiscard]] plat::Task<void> Respond();

    // True from a request until the pipe disconnects.
    [[nodiscard]] bool Suspended() const;
    [[nodiscard]] SuspendRequestedEvent& SuspendRequested() noexcept { return suspendRequested_; }

private:
    void OnMessage(const std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe>& carrier,
                   const plat::ValueSet& message);
    void OnConnectionStateChanged(bool connected);

    mutable std::mutex mutex_;
    bool suspended_ = false;
    // The pipe whose request is still to be answered.
    std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> requester_;
    std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe_;
    // After pipe_: they end before the events they are registered with.
    plat::EventRegistration<const plat::ValueSet&, const Brindlewave::Ipc::Respond&> messageRegistration_;
    plat::EventRegistration<bool> connectionRegistration_;
    SuspendRequestedEvent suspendRequested_;
};

}  // namespace BackgroundWork
