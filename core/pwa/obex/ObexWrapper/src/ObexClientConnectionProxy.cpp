#include "ObexWrapper/ObexConnections/ObexClientConnectionProxy.h"

#include <algorithm>

#include "Common/Logging/Logger.h"
#include "plat/TaskCombinators.h"

namespace ObexWrapper::ObexConnections {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

namespace {
constexpr auto kLockName = "core/pwa/obex/ObexWrapper/ObexConnections/ObexClientConnectionProxy.cs";
}

std::shared_ptr<ObexClientConnectionProxy> ObexClientConnectionProxy::Create(
    std::shared_ptr<ObexLib::Io::IObexClientConnection> connection, plat::Duration interval,
    std::shared_ptr<plat::IClock> clock) {
    return std::make_shared<ObexClientConnectionProxy>(Passkey{}, std::move(connection), interval,
                                                       std::move(clock));
}

ObexClientConnectionProxy::ObexClientConnectionProxy(
    Passkey, std::shared_ptr<ObexLib::Io::IObexClientConnection> connection,
    plat::Duration interval, std::shared_ptr<plat::IClock> clock)
    : _connection(std::move(connection)),
      _readSemaphore(std::string_view(kLockName)),
      _disconnectionDetectionInterval(interval),
      _clock(clock ? std::move(clock) : plat::DefaultClock()) {}

plat::Task<void> ObexClientConnectionProxy::EnsureInitAsync() {
    auto self = shared_from_this();
    co_await _connection->EnsureInitAsync().ConfigureAwait(false);
    if (!_disconnectionDetectionFlowRaised.exchange(true)) {
        std::lock_guard lock(_atomicTickSocketWait);
        _tickleSocketTask = TickleSocketAsync();
    }
}

plat::Task<void> ObexClientConnectionProxy::ProbeTask() const {
    std::lock_guard lock(_atomicTickSocketWait);
    return _tickleSocketTask;
}

ObexLib::Bytes ObexClientConnectionProxy::TakePending(std::uint32_t length) {
    std::lock_guard lock(_pendingMutex);
    const auto count = std::min<std::size_t>(length, _pendingBytesStream.size());
    ObexLib::Bytes taken(_pendingBytesStream.begin(), _pendingBytesStream.begin() + count);
    _pendingBytesStream.erase(_pendingBytesStream.begin(), _pendingBytesStream.begin() + count);
    return taken;
}

plat::Task<ObexLib::Bytes> ObexClientConnectionProxy::ReadAsync(std::uint32_t length) {
    auto self = shared_from_this();
    auto grant = co_await _readSemaphore.LockAsync().AsTask().ConfigureAwait(false);
    std::exception_ptr failure;
    ObexLib::Bytes result;
    try {
        result = TakePending(length);
        if (result.size() < length) {
            const auto rest =
                co_await _connection->ReadAsync(length - static_cast<std::uint32_t>(result.size()))
                                  .ConfigureAwait(false);
            result.insert(result.end(), rest.begin(), rest.end());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    grant->Dispose();
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

plat::Task<void> ObexClientConnectionProxy::WriteAsync(ObexLib::Bytes data) {
    return _connection->WriteAsync(std::move(data));
}

plat::Task<void> ObexClientConnectionProxy::TickleSocketAsync() {
    auto self = shared_from_this();
    const auto token = _stopProbe.Token();
    while (_connected.load()) {
        try {
            co_await _clock->Delay(_disconnectionDetectionInterval, token).ConfigureAwait(false);
        } catch (const plat::OperationCanceledException&) {
            break;
        }
        if (!_connected.load()) break;
        auto grant = co_await _readSemaphore.LockAsync().AsTask().ConfigureAwait(false);
        bool failed = false;
        try {
            const auto byte = co_await _connection->ReadAsync(1).ConfigureAwait(false);
            std::lock_guard lock(_pendingMutex);
            _pendingBytesStream.insert(_pendingBytesStream.end(), byte.begin(), byte.end());
        } catch (...) {
            failed = true;
        }
        grant->Dispose();
        if (failed && _connected.exchange(false)) {
            Logger::Log("TickleSocket dispatching disconnect");
            auto raise = [self] { self->OnDisconnected.Raise(); };
            plat::Detach(plat::Run(raise));
            Logger::Log("TickleSocket breaking off.");
            co_return;
        }
    }
    Logger::Log("TickleSocket done.");
}

void ObexClientConnectionProxy::Dispose() {
    Logger::Log("ObexClientConnectionProxy dispose start");
    _connected.store(false);
    _stopProbe.Cancel();
    _connection->Dispose();
    Logger::Log("ObexClientConnectionProxy dispose end");
}

}  // namespace ObexWrapper::ObexConnections
