#pragma once

// The stream-socket connection an ObexClient normally runs on: a socket connected lazily to a
// remote RFCOMM service. The client keeps calls apart; the connection has no lock of its own.

#include <atomic>
#include <memory>

#include "ObexLib/Io/IObexConnection.h"
#include "plat/bluetooth/Rfcomm.h"
#include "plat/net/StreamSocket.h"

namespace ObexLib::CliSrv::Client {

class ObexClientConnection final : public Io::IObexClientConnection,
                                   public std::enable_shared_from_this<ObexClientConnection> {
public:
    [[nodiscard]] static std::shared_ptr<ObexClientConnection> Create(
        std::shared_ptr<plat::net::IStreamSocket> socket,
        std::shared_ptr<plat::bluetooth::IRfcommDeviceService> rfcommService);

    // Connects the socket to the service's host and service names on the first call; a failed
    // connect is tried again on the next.
    [[nodiscard]] plat::Task<void> EnsureInitAsync() override;
    // Exactly `length` bytes, or plat::EndOfStreamException when the socket ends first.
    [[nodiscard]] plat::Task<Bytes> ReadAsync(std::uint32_t length) override;
    [[nodiscard]] plat::Task<void> WriteAsync(Bytes data) override;
    // Closes the socket, also while a connect is still in flight.
    void Dispose() override;

    [[nodiscard]] const std::shared_ptr<plat::net::IStreamSocket>& Socket() const noexcept {
        return _socket;
    }

    struct Passkey {};
    ObexClientConnection(Passkey, std::shared_ptr<plat::net::IStreamSocket> socket,
                         std::shared_ptr<plat::bluetooth::IRfcommDeviceService> rfcommService);

private:
    std::shared_ptr<plat::net::IStreamSocket> _socket;
    std::shared_ptr<plat::bluetooth::IRfcommDeviceService> _rfcommService;
    std::atomic<bool> _isInitialized{false};
};

}  // namespace ObexLib::CliSrv::Client
