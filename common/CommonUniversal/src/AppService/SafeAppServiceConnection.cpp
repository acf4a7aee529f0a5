/*
 * Wraps an app service connection so that sends and closes run one at a time under the
 * asynchronous _mutex, while events move to the context captured at construction. Init stores the
 * connection and subscribes to it; incoming requests are raised on that context, and a close from
 * the platform is carried out under _mutex before it is announced there. _connectionGuard covers
 * just short reads and swaps of _connection, whereas _mutex is held across a whole awaited
 * exchange. The object must be owned by a shared_ptr before Init, SendRequest or Dispose is
 * called, since they hand out weak or shared references to it.
 */
#include "CommonUniversal/AppService/SafeAppServiceConnection.h"

#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "Common/Threading/ThreadUtils.h"
#include "CommonUniversal/AppService/AppServiceError.h"

namespace Brindlewave::AppService {

using Errors::ExceptionUtils;
using plat::appmodel::AppServiceClosedStatus;
using plat::appmodel::AppServiceResponse;
using plat::appmodel::AppServiceResponseStatus;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

// Closes under the lock, then raises the closing outside it, on the captured context.
plat::FireAndForget CloseAndRaise(std::function<plat::Task<bool>()> closeLocked,
                                  std::function<void()> raise) {
    // Kept out of the condition: g++ 12 mishandles temporaries of a co_await in an if.
    auto closing = closeLocked();
    const bool closed = co_await closing;
    if (closed) {
        raise();
    }
}

// Turns the optional result of the locked work into a plain value; exceptions thrown by SendLocked
// pass through the await unchanged.
plat::Task<plat::ValueSet> ExpectResponse(plat::Task<std::optional<plat::ValueSet>> locked) {
    auto response = co_await locked;
    if (!response) {
        // Only a canceled wait for the lock gets here: nobody cancels this lock's waits, but
        // an absent response must never pass for an answer.
        Logger::Log(level_enum::err, "no response", "SendRequest");
        throw AppServiceException(AppServiceError::CommunicationError);
    }
    co_return std::move(*response);
}

}  // namespace

SafeAppServiceConnection::SafeAppServiceConnection() : _syncContext(plat::SyncContext::Current()) {
    Logger::LogFunction(".ctor");
}

SafeAppServiceConnection::~SafeAppServiceConnection() {
    // Does its own closing because Dispose calls shared_from_this, which throws once the last
    // owner is gone. After CloseConnectionLocked has run, _connection is empty and nothing is left
    // to do here.
    Subscribed remaining;
    {
        std::lock_guard lock(_connectionGuard);
        remaining = std::exchange(_connection, {});
    }
    if (remaining.connection) {
        remaining.connection->RemoveRequestReceived(remaining.requestToken);
        remaining.connection->RemoveServiceClosed(remaining.closedToken);
        remaining.connection->Close();
    }
}

void SafeAppServiceConnection::Init(
    std::shared_ptr<plat::appmodel::IAppServiceConnection> connection) {
    // The connection stores the handlers and this object owns the connection, so a shared_ptr in
    // them would form a cycle that keeps both alive.
    const std::weak_ptr<SafeAppServiceConnection> weak = weak_from_this();
    Subscribed subscribed{connection, {}, {}};
    {
        std::lock_guard lock(_connectionGuard);
        // Stored before subscribing, with empty tokens, so that a handler called during the
        // subscription already finds the connection and can send or close.
        _connection = subscribed;
    }
    // Held requests and a held close are delivered once the request handler is added, so the
    // close handler goes first.
    const auto closedToken = connection->AddServiceClosed([weak](AppServiceClosedStatus status) {
        if (const auto self = weak.lock()) {
            self->OnServiceClosed(status);
        }
    });
    const auto requestToken = connection->AddRequestReceived(
        [weak](const std::shared_ptr<plat::appmodel::AppServiceRequestReceivedEventArgs>& args) {
            if (const auto self = weak.lock()) {
                self->OnRequestReceived(args);
            }
        });
    bool closedMeanwhile = false;
    {
        std::lock_guard lock(_connectionGuard);
        // A close during the subscription took _connection while its tokens were still empty, so
        // it could not remove these handlers. The tokens are stored only if the same connection is
        // still in place; otherwise the handlers are removed below, outside the guard.
        if (_connection.connection == connection) {
            _connection.requestToken = requestToken;
            _connection.closedToken = closedToken;
        } else {
            closedMeanwhile = true;
        }
    }
    if (closedMeanwhile) {
        connection->RemoveRequestReceived(requestToken);
        connection->RemoveServiceClosed(closedToken);
    }
}

std::shared_ptr<plat::appmodel::IAppServiceConnection> SafeAppServiceConnection::CurrentConnection()
    const {
    std::lock_guard lock(_connectionGuard);
    return _connection.connection;
}

// Queues the message behind earlier sends and closes. A missing request comes back as a failed
// task, not as an exception thrown at the call.
plat::Task<plat::ValueSet> SafeAppServiceConnection::SendRequest(
    std::optional<plat::ValueSet> request) {
    if (!request) {
        Logger::Log(level_enum::err, "request is null");
        return plat::FromException<plat::ValueSet>(
            AppServiceException(AppServiceError::InvalidRequest));
    }
    // The work owns both the message and a reference to this object, so the caller may drop either
    // while the send waits for its turn.
    auto work = [self = shared_from_this(), message = std::move(*request)]() {
        return self->SendLocked(message);
    };
    return ExpectResponse(
        _mutex.InvokeTaskWithResultLocked(std::move(work), std::optional<plat::ValueSet>{}));
}

plat::Task<std::optional<plat::ValueSet>> SafeAppServiceConnection::SendLocked(
    plat::ValueSet request) {
    // Read once the lock is held, so a close that ran ahead in the queue shows up here as
    // InvalidConnection. The local reference keeps the connection alive across the await.
    const auto connection = CurrentConnection();
    if (!connection) {
        Logger::Log(level_enum::err, "Disconnected", "SendRequest");
        throw AppServiceException(AppServiceError::InvalidConnection);
    }
    AppServiceResponse response;
    std::exception_ptr failure;
    try {
        // Cancelling the token ends this wait, so a send with no answer gives up _mutex and the
        // close queued by Dispose can run.
        response = co_await Tasks::TaskCancellationExtensions::ThrowIfCancelled(
            connection->SendMessageAsync(std::move(request)), _cancellationToken.Token());
    } catch (...) {
        // Every failure of the wait, the cancellation by Dispose included, is a communication
        // error: a cancellation escaping here would read as an absent response.
        failure = std::current_exception();
    }
    if (failure) {
        Logger::Log(level_enum::err, "ex=" + ExceptionUtils::ToStringNoStack(failure),
                    "SendRequest");
        throw AppServiceException(AppServiceError::CommunicationError);
    }
    // An exchange can finish without an exception and still carry a failure status.
    if (response.Status != AppServiceResponseStatus::Success) {
        Logger::Log(level_enum::err,
                    fmt::format("status={0}", plat::appmodel::ToString(response.Status)),
                    "SendRequest");
        throw AppServiceException(AppServiceError::CommunicationError);
    }
    co_return std::move(response.Message);
}

// Called by the platform; hands the request to the captured context, where the subscribers run.
void SafeAppServiceConnection::OnRequestReceived(
    const std::shared_ptr<plat::appmodel::AppServiceRequestReceivedEventArgs>& args) {
    if (_disposed) {
        return;  // the request's last reference goes: the platform answers it Failure
    }
    auto wrapper = std::make_shared<AppServiceIncomingRequestWrapper>(args);
    // A context that refuses the post is logged here, so the exception does not reach the
    // platform's event call.
    try {
        Threading::ThreadUtils::PostOrRun(_syncContext, [self = shared_from_this(), wrapper] {
            self->_requestReceived.Raise(wrapper);
        });
    } catch (const plat::ObjectDisposedException& refused) {
        Logger::Log(level_enum::err,
                    "ex=" + ExceptionUtils::ToStringNoStack(std::make_exception_ptr(refused)),
                    "OnRequestReceived");
    }
}

// Posts the closing to the captured context. The connection is closed first and subscribers are
// told afterwards, with _mutex free again.
void SafeAppServiceConnection::OnServiceClosed(AppServiceClosedStatus status) {
    if (_disposed) {
        return;  // a raise in flight when Dispose unsubscribed
    }
    Logger::LogFunction("OnServiceClosed");
    auto self = shared_from_this();
    auto closeLocked = [self] {
        auto close = [self] {
            return self->CloseConnectionLocked();
        };
        // The false is the answer when the wait for the lock is canceled, and it keeps the closing
        // from being raised.
        return self->_mutex.InvokeWithResultLocked(std::move(close), false);
    };
    auto raise = [self, status] {
        // Checked again because Dispose can run between the post and this raise.
        if (!self->_disposed) {
            self->_connectionClosed.Raise(status);
        }
    };
    try {
        Threading::ThreadUtils::PostOrRun(
            _syncContext, [closeLocked, raise] { CloseAndRaise(closeLocked, raise); });
    } catch (const plat::ObjectDisposedException& refused) {
        Logger::Log(level_enum::err,
                    "ex=" + ExceptionUtils::ToStringNoStack(std::make_exception_ptr(refused)),
                    "OnServiceClosed");
    }
}

// Must run under _mutex so that no send is in progress. Returns true just to the caller that took
// the connection out: if Dispose closed first, a queued platform close finds it empty, gets false
// and raises nothing.
bool SafeAppServiceConnection::CloseConnectionLocked() {
    Logger::LogFunction("CloseConnectionLocked");
    Subscribed closing;
    {
        std::lock_guard lock(_connectionGuard);
        closing = std::exchange(_connection, {});
    }
    if (!closing.connection) {
        return false;
    }
    closing.connection->RemoveRequestReceived(closing.requestToken);
    closing.connection->RemoveServiceClosed(closing.closedToken);
    closing.connection->Close();
    return true;
}

void SafeAppServiceConnection::Dispose() {
    // The exchange lets one caller through, so repeated or concurrent calls do nothing.
    if (_disposed.exchange(true)) {
        return;
    }
    Logger::LogFunction("Dispose");
    // Cancels before queuing the close, which would otherwise wait behind a pending send until its
    // answer came.
    _cancellationToken.Cancel();
    auto self = shared_from_this();
    auto close = [self] {
        (void)self->CloseConnectionLocked();
    };
    // Not awaited: the close finishes on its own, and the captured reference keeps the object
    // alive until then.
    plat::Detach(_mutex.InvokeLocked(std::move(close)));
}

}  // namespace Brindlewave::AppService
