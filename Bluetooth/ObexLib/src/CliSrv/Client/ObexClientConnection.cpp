#include "ObexLib/CliSrv/Client/ObexClientConnection.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"

namespace ObexLib::CliSrv::Client {

using Brindlewave::UiCommon::Logger;

std::shared_ptr<ObexClientConnection> ObexClientConnection::Create(
    std::shared_ptr<plat::net::IStreamSocket> socket,
    std::shared_ptr<plat::bluetooth::IRfcommDeviceService> rfcommService) {
    return std::make_shared<ObexClientConnection>(Passkey{}, std::move(socket),
                                                  std::move(rfcommService));
}

ObexClientConnection::ObexClientConnection(
    Passkey, std::shared_ptr<plat::net::IStreamSocket> socket,
    std::shared_ptr<plat::bluetooth::IRfcommDeviceService> rfcommService)
    : _socket(std::move(socket)), _rfcommService(std::move(rfcommService)) {}

plat::Task<void> ObexClientConnection::EnsureInitAsync() {
    if (_isInitialized.load()) {
        co_return;
    }
    auto self = shared_from_this();
    Logger::Log("Connecting");
    co_await _socket
        ->ConnectAsync(_rfcommService->ConnectionHostName(),
                       _rfcommService->ConnectionServiceName())
        .ConfigureAwait(false);
    _isInitialized.store(true);
}

plat::Task<Bytes> ObexClientConnection::ReadAsync(std::uint32_t length) {
    if (length == 0) {
        co_return Bytes{};
    }
    auto self = shared_from_this();
    auto bytes = co_await _socket->InputStream()
                     ->ReadAsync(length, plat::net::InputStreamOptions::None)
                     .ConfigureAwait(false);
    if (bytes.size() < length) {
        throw plat::EndOfStreamException(fmt::format(
            "Unexpected End Of Stream while trying to read {0} bytes. (Actually read {1} bytes)",
            length, bytes.size()));
    }
    co_return bytes;
}

plat::Task<void> ObexClientConnection::WriteAsync(Bytes data) {
    auto self = shared_from_this();
    const auto expected = data.size();
    const auto written =
        co_await _socket->OutputStream()->WriteAsync(std::move(data)).ConfigureAwait(false);
    if (written != expected) {
        throw plat::Exception(fmt::format(
            "Failed to write data to socket. (Expected {0} bytes, actually written {1} bytes)",
            expected, written));
    }
}

void ObexClientConnection::Dispose() {
    Logger::LogFunction();
    // Always closed, so a connect still in flight ends too.
    _socket->Close();
    if (_isInitialized.exchange(false)) {
        Logger::Log("socket disposed");
    }
}

}  // namespace ObexLib::CliSrv::Client
