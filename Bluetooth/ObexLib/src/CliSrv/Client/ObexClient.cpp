#include "ObexLib/CliSrv/Client/ObexClient.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Io/ObexRequestIo.h"
#include "ObexLib/Io/ObexResponseIo.h"

namespace ObexLib::CliSrv::Client {

using Brindlewave::Tasks::TaskCancellationExtensions;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using Packets::ObexResponse;

namespace {

// Releases a held lock when the request ends, however it ends.
class LockRelease {
public:
    explicit LockRelease(Brindlewave::Tasks::AsyncLock::Grant grant) : grant_(std::move(grant)) {}
    ~LockRelease() {
        try {
            grant_->Dispose();
        } catch (...) {
        }
    }
    LockRelease(const LockRelease&) = delete;
    LockRelease& operator=(const LockRelease&) = delete;

private:
    Brindlewave::Tasks::AsyncLock::Grant grant_;
};

template <typename T>
plat::Task<std::shared_ptr<ObexResponse>> AsResponse(plat::Task<std::shared_ptr<T>> read) {
    co_return co_await read.ConfigureAwait(false);
}

// Observes a left-over read's outcome when it ends, logging a failure at debug.
plat::FireAndForget LogLeftOverRead(plat::Task<std::shared_ptr<ObexResponse>> read) {
    try {
        (void)co_await read.ConfigureAwait(false);
    } catch (const std::exception& error) {
        Logger::Log(std::string("left-over response read ended: ") + error.what(), "Dispose");
    }
}

}  // namespace

std::shared_ptr<ObexClient> ObexClient::Create(
    std::shared_ptr<Io::IObexClientConnection> connection) {
    return std::make_shared<ObexClient>(Passkey{}, std::move(connection));
}

ObexClient::ObexClient(Passkey, std::shared_ptr<Io::IObexClientConnection> connection)
    : _connection(std::move(connection)) {}

plat::Task<std::shared_ptr<ObexResponse>> ObexClient::RequestAsync(
    std::shared_ptr<Packets::ObexRequest> request) {
    auto self = shared_from_this();
    if (_disposing.load()) {
        throw plat::ObjectDisposedException(
            "Cannot access a disposed object. Object name: 'ObexClient'.");
    }
    LockRelease release(co_await _semaphore.LockAsync().AsTask().ConfigureAwait(false));
    if (_disposing.load()) {
        // Issued before Dispose and still queued: it ends like the request in flight.
        throw plat::OperationCanceledException();
    }
    std::exception_ptr failure;
    try {
        co_return co_await RequestLockedAsync(std::move(request)).ConfigureAwait(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (_disposing.load()) {
        std::string message;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            message = error.what();
        } catch (...) {
        }
        Logger::Log("got exception: " + message +
                    " while disposing. assuming its a due to closed connection.");
        throw plat::OperationCanceledException();
    }
    std::rethrow_exception(failure);
}

plat::Task<std::shared_ptr<ObexResponse>> ObexClient::RequestLockedAsync(
    std::shared_ptr<Packets::ObexRequest> request) {
    co_await _connection->EnsureInitAsync().ConfigureAwait(false);

    // A late response of an earlier request must not become this request's response.
    if (!co_await DrainLeftOverReadAsync().ConfigureAwait(false)) {
        throw plat::TimeoutException();
    }

    // Requests and responses carry messages and contacts: never in the clear.
    Logger::LogPrivate(fmt::format("Going to send: {0}", request->ToString()));
    bool writeTimedOut = false;
    try {
        co_await TaskCancellationExtensions::TimeoutAfter(
            Io::ObexRequestIo::WriteRequestAsync(_connection, request), WriteTimeout)
            .ConfigureAwait(false);
    } catch (const plat::TimeoutException&) {
        writeTimedOut = true;
    }
    if (writeTimedOut) {
        Logger::Log(level_enum::err, "Timeout writing");
        // The write still runs; the next request's bytes must not interleave with it.
        _connection->Dispose();
        throw Errors::ObexFatalTimeoutException();
    }
    Logger::Log("Done Sending Request");

    auto read = StartRead(*request);
    Logger::Log("Going to receive response");
    bool readTimedOut = false;
    std::shared_ptr<ObexResponse> response;
    try {
        response = co_await TaskCancellationExtensions::TimeoutAfter(read, Timeout())
                       .ConfigureAwait(false);
    } catch (const plat::TimeoutException&) {
        readTimedOut = true;
    }
    if (readTimedOut) {
        // Still running: the next request collects and drops it.
        std::lock_guard lock(_mutex);
        _readTask = read;
        throw plat::TimeoutException();
    }
    Logger::LogPrivate(fmt::format("Received: {0}", response->ToString()));
    co_return response;
}

plat::Task<bool> ObexClient::DrainLeftOverReadAsync() {
    auto leftOver = TakeReadTask();
    if (!leftOver) {
        co_return true;
    }
    bool timedOut = false;
    try {
        auto late = co_await TaskCancellationExtensions::TimeoutAfter(*leftOver, Timeout())
                        .ConfigureAwait(false);
        Logger::LogPrivate(fmt::format("Discarding late response: {0}", late->ToString()));
    } catch (const plat::TimeoutException&) {
        timedOut = true;
    } catch (const std::exception& error) {
        Logger::Log(std::string("late response read failed: ") + error.what());
    }
    if (timedOut) {
        std::lock_guard lock(_mutex);
        _readTask = *leftOver;
        co_return false;
    }
    co_return true;
}

ObexClient::ResponseTask ObexClient::StartRead(const Packets::ObexRequest& request) {
    if (request.OpCode() == Packets::ObexConnectRequest::OP_CODE) {
        return AsResponse(
            Io::ObexResponseIo::ReadResponseAsync<Packets::ObexConnectResponse>(_connection));
    }
    return AsResponse(Io::ObexResponseIo::ReadResponseAsync<ObexResponse>(_connection));
}

std::optional<ObexClient::ResponseTask> ObexClient::TakeReadTask() {
    std::lock_guard lock(_mutex);
    return std::exchange(_readTask, std::nullopt);
}

void ObexClient::Dispose() {
    Logger::LogFunction();
    _disposing.store(true);
    _connection->Dispose();
    if (auto leftOver = TakeReadTask()) {
        LogLeftOverRead(std::move(*leftOver));
    }
    Logger::Log("disposing connection");
    _semaphore.CancelAll();
}

}  // namespace ObexLib::CliSrv::Client
