#include "Common/Ipc/IpcExtensions.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::Ipc {

using Errors::ExceptionUtils;
using UiCommon::Logger;

namespace {

// One wait for a connection state. Completion and cancellation are both try-operations: the
// first wins, and either one unsubscribes. The pipe's subscription holds the waiter; the waiter
// holds the pipe weakly, so a pipe that goes takes a pending wait with it (ended canceled).
class ConnectionWaiter final : public std::enable_shared_from_this<ConnectionWaiter> {
public:
    ConnectionWaiter(const std::shared_ptr<IIpcConnectableDuplexPipe>& pipe, bool connected)
        : _pipe(pipe), _connected(connected) {}

    plat::Task<void> Start(const std::shared_ptr<IIpcConnectableDuplexPipe>& pipe,
                           const plat::CancellationToken& token) {
        // Subscribe first, then check: a change in between is seen by the handler.
        const auto subscription = pipe->ConnectionStateChanged().Add(
            [self = shared_from_this()](bool state) { self->OnStateChanged(state); });
        {
            std::lock_guard lock(_mutex);
            _subscription = subscription;
        }
        if (pipe->IsConnected() == _connected) {
            Logger::Log(_connected ? "already connected" : "already disconnected",
                        "WaitForConnectionChange");
            Finish(false);
            return _done.GetTask();
        }
        if (token.CanBeCanceled()) {
            auto registration = token.Register([weak = weak_from_this()] {
                if (const auto self = weak.lock()) {
                    Logger::Log("wait cancelled", "WaitForConnectionChange");
                    self->Finish(true);
                }
            });
            std::lock_guard lock(_mutex);
            if (!_finished) {
                _registration = std::move(registration);
            }
            // Otherwise it ends here, outside its own callback.
        }
        Logger::Log("starting to wait..", "WaitForConnectionChange");
        return _done.GetTask();
    }

private:
    void OnStateChanged(bool state) {
        Logger::Log(std::string("connectionWaiter, state: ") + (state ? "True" : "False"),
                    "WaitForConnectionChange");
        if (state == _connected) {
            Finish(false);
        }
    }

    void Finish(bool canceled) {
        plat::EventToken subscription;
        plat::CancellationRegistration registration;
        {
            std::lock_guard lock(_mutex);
            if (_finished) {
                return;
            }
            _finished = true;
            subscription = std::exchange(_subscription, {});
            registration = std::move(_registration);
        }
        if (const auto pipe = _pipe.lock()) {
            pipe->ConnectionStateChanged().Remove(subscription);
        }
        (void)registration.Unregister();
        if (canceled) {
            (void)_done.TrySetCanceled();
        } else {
            (void)_done.TrySetResult();
        }
    }

    const std::weak_ptr<IIpcConnectableDuplexPipe> _pipe;
    const bool _connected;
    plat::TaskCompletionSource<void> _done{
        plat::TaskCreationOptions::RunContinuationsAsynchronously};
    std::mutex _mutex;
    plat::EventToken _subscription;
    plat::CancellationRegistration _registration;
    bool _finished = false;
};

}  // namespace

plat::Task<void> IpcExtensions::SendMessageSafe(std::shared_ptr<IIpcClientPipe> pipe,
                                                plat::ValueSet message) {
    try {
        co_await pipe->SendMessage(std::move(message));
    } catch (...) {
        Logger::Log("ex=" + ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "SendMessageSafe");
    }
}

plat::ValueSet IpcExtensions::TypedParameter(std::string_view typeName, plat::Value value) {
    plat::ValueSet parameter;
    parameter.Insert("type", typeName);
    parameter.Insert("value", std::move(value));
    return parameter;
}

plat::Task<void> IpcExtensions::WaitForConnection(std::shared_ptr<IIpcConnectableDuplexPipe> pipe,
                                                  plat::CancellationToken token) {
    return WaitForConnectionChange(std::move(pipe), true, std::move(token));
}

plat::Task<void> IpcExtensions::WaitForDisconnection(
    std::shared_ptr<IIpcConnectableDuplexPipe> pipe, plat::CancellationToken token) {
    return WaitForConnectionChange(std::move(pipe), false, std::move(token));
}

plat::Task<void> IpcExtensions::WaitForConnectionChange(
    std::shared_ptr<IIpcConnectableDuplexPipe> pipe, bool connected,
    plat::CancellationToken token) {
    return std::make_shared<ConnectionWaiter>(pipe, connected)->Start(pipe, token);
}

}  // namespace Brindlewave::Ipc
