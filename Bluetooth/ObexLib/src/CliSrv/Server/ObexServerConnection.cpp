#include "ObexLib/CliSrv/Server/ObexServerConnection.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"

namespace ObexLib::CliSrv::Server {

using Brindlewave::UiCommon::Logger;
using plat::net::SocketProtectionLevel;

std::shared_ptr<ObexServerConnection> ObexServerConnection::Create(
    plat::bluetooth::RfcommServiceId serviceId, std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm) {
    return std::make_shared<ObexServerConnection>(Passkey{}, std::move(serviceId), std::nullopt,
                                                  std::move(rfcomm));
}

std::shared_ptr<ObexServerConnection> ObexServerConnection::Create(
    plat::bluetooth::RfcommServiceId serviceId, Attributes attributes,
    std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm) {
    return std::make_shared<ObexServerConnection>(Passkey{}, std::move(serviceId),
                                                  std::move(attributes), std::move(rfcomm));
}

ObexServerConnection::ObexServerConnection(Passkey, plat::bluetooth::RfcommServiceId serviceId,
                                           std::optional<Attributes> attributes,
                                           std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm)
    : _serviceId(std::move(serviceId)),
      _attributes(std::move(attributes)),
      _rfcomm(std::move(rfcomm)) {}

ObexServerConnection::ObexServerConnection(
    std::shared_ptr<plat::net::IStreamSocket> connectedSocket)
    : _socket(std::move(connectedSocket)) {}

ObexServerConnection::~ObexServerConnection() {
    // The listener's handler holds this object weakly; it must not outlive it either.
    if (_listener) {
        _listener->ConnectionReceived().Remove(_connectionToken);
        _listener->Close();
    }
    if (_provider && _advertising) {
        _provider->StopAdvertising();
    }
}

plat::Task<void> ObexServerConnection::WaitForClientAsync() {
    auto self = shared_from_this();
    const auto disposed = [this] {
        std::lock_guard lock(_mutex);
        return _disposed;
    };
    auto provider = co_await _rfcomm->CreateServiceProviderAsync(*_serviceId).ConfigureAwait(false);
    auto listener = _rfcomm->CreateListener();
    const std::weak_ptr<ObexServerConnection> weak = self;
    const auto token = listener->ConnectionReceived().Add(
        [weak](std::shared_ptr<plat::net::IStreamSocket> socket) {
            if (const auto connection = weak.lock()) {
                connection->OnConnectionReceived(std::move(socket));
            } else {
                socket->Close();
            }
        });
    bool tooLate = false;
    {
        std::lock_guard lock(_mutex);
        tooLate = _disposed;
        if (!tooLate) {
            _provider = provider;
            _listener = listener;
            _connectionToken = token;
        }
    }
    if (tooLate) {
        listener->ConnectionReceived().Remove(token);
        listener->Close();
        throw plat::OperationCanceledException();
    }
    std::exception_ptr bindFailure;
    try {
        co_await listener
            ->BindServiceNameAsync(
                provider->ServiceId().AsString(),
                SocketProtectionLevel::BluetoothEncryptionAllowNullAuthentication)
            .ConfigureAwait(false);
    } catch (...) {
        bindFailure = std::current_exception();
    }
    if (disposed()) {
        // Dispose closed the listener under the bind.
        throw plat::OperationCanceledException();
    }
    if (bindFailure) {
        std::rethrow_exception(bindFailure);
    }
    InitializeServiceSdpAttributes(*provider);
    {
        std::lock_guard lock(_mutex);
        _advertising = true;
    }
    provider->StartAdvertising(listener);
    bool stopNow = false;
    {
        std::lock_guard lock(_mutex);
        // Dispose or the first client may have come while advertising started, and stopped it
        // before it began.
        stopNow = _disposed || _socket != nullptr;
    }
    if (stopNow) {
        provider->StopAdvertising();
    }
    (void)co_await _tcs.GetTask().ConfigureAwait(false);
}

void ObexServerConnection::OnConnectionReceived(std::shared_ptr<plat::net::IStreamSocket> socket) {
    std::shared_ptr<plat::bluetooth::IRfcommServiceProvider> provider;
    std::shared_ptr<plat::net::IStreamSocketListener> listener;
    plat::EventToken token;
    bool accepted = false;
    bool wasAdvertising = false;
    {
        std::lock_guard lock(_mutex);
        if (!_socket && !_disposed) {
            accepted = true;
            _socket = socket;
            provider = std::exchange(_provider, nullptr);
            listener = std::exchange(_listener, nullptr);
            token = _connectionToken;
            wasAdvertising = std::exchange(_advertising, false);
        }
    }
    if (!accepted) {
        // One connection serves one client; a second one racing in is turned away.
        socket->Close();
        return;
    }
    if (provider && wasAdvertising) {
        provider->StopAdvertising();
    }
    if (listener) {
        listener->ConnectionReceived().Remove(token);
        listener->Close();
    }
    (void)_tcs.TrySetResult(true);
}

void ObexServerConnection::InitializeServiceSdpAttributes(
    plat::bluetooth::IRfcommServiceProvider& provider) const {
    if (!_attributes) {
        return;
    }
    for (const auto& [id, bytes] : *_attributes) {
        provider.SdpRawAttributes()[id] = bytes;
    }
}

std::shared_ptr<plat::net::IStreamSocket> ObexServerConnection::Socket() const {
    std::lock_guard lock(_mutex);
    return _socket;
}

plat::Task<Bytes> ObexServerConnection::ReadAsync(std::uint32_t length) {
    if (length == 0) {
        co_return Bytes{};
    }
    const auto socket = Socket();
    if (!socket) {
        throw plat::InvalidOperationException("No client is connected.");
    }
    auto bytes = co_await socket->InputStream()
                     ->ReadAsync(length, plat::net::InputStreamOptions::None)
                     .ConfigureAwait(false);
    if (bytes.size() < length) {
        throw plat::EndOfStreamException(fmt::format(
            "Unexpected End Of Stream while trying to read {0} bytes. Actually read {1} bytes",
            length, bytes.size()));
    }
    co_return bytes;
}

plat::Task<void> ObexServerConnection::WriteAsync(Bytes data) {
    const auto socket = Socket();
    if (!socket) {
        throw plat::InvalidOperationException("No client is connected.");
    }
    const auto expected = data.size();
    const auto written =
        co_await socket->OutputStream()->WriteAsync(std::move(data)).ConfigureAwait(false);
    if (written != expected) {
        throw plat::Exception(fmt::format(
            "Failed to write data to socket, expected {0} bytes, actually written {1} bytes.",
            expected, written));
    }
}

void ObexServerConnection::Dispose() {
    Logger::Log("start");
    std::shared_ptr<plat::net::IStreamSocket> socket;
    std::shared_ptr<plat::bluetooth::IRfcommServiceProvider> provider;
    std::shared_ptr<plat::net::IStreamSocketListener> listener;
    plat::EventToken token;
    bool wasAdvertising = false;
    {
        std::lock_guard lock(_mutex);
        _disposed = true;
        socket = _socket;
        provider = std::exchange(_provider, nullptr);
        listener = std::exchange(_listener, nullptr);
        token = _connectionToken;
        wasAdvertising = std::exchange(_advertising, false);
    }
    // A wait still in progress must not leave the service published and accepting.
    if (provider && wasAdvertising) {
        provider->StopAdvertising();
    }
    if (listener) {
        listener->ConnectionReceived().Remove(token);
        listener->Close();
    }
    if (socket) {
        socket->Close();
    }
    (void)_tcs.TrySetCanceled();
    Logger::Log("end");
}

}  // namespace ObexLib::CliSrv::Server
