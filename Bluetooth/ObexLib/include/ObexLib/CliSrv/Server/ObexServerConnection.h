#pragma once

// The RFCOMM server connection: publishes a service (with optional raw SDP attributes),
// accepts the first client, then reads and writes on that client's socket. One connection
// serves exactly one client: advertising stops and the listener closes when it arrives, and a
// connection racing in after it is closed at once.
//
// Threads. ConnectionReceived arrives on the platform's thread and only takes the socket and
// completes the wait (asynchronously). Dispose may race it from any thread: one mutex guards
// the state, and nothing is called out while it is held.

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "ObexLib/Io/IObexConnection.h"
#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/Rfcomm.h"
#include "plat/net/StreamSocket.h"

namespace ObexLib::CliSrv::Server {

class ObexServerConnection : public Io::IObexServerConnection,
                             public std::enable_shared_from_this<ObexServerConnection> {
public:
    using Attributes = std::map<std::uint32_t, Bytes>;

    [[nodiscard]] static std::shared_ptr<ObexServerConnection> Create(
        plat::bluetooth::RfcommServiceId serviceId,
        std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm);
    [[nodiscard]] static std::shared_ptr<ObexServerConnection> Create(
        plat::bluetooth::RfcommServiceId serviceId, Attributes attributes,
        std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm);

    ~ObexServerConnection() override;

    // Creates the provider, binds a listener with BluetoothEncryptionAllowNullAuthentication,
    // adds the attributes, advertises, and waits for the first client. Dispose ends the wait
    // as canceled, after stopping the advertising and closing the listener.
    [[nodiscard]] plat::Task<void> WaitForClientAsync() override;
    [[nodiscard]] plat::Task<Bytes> ReadAsync(std::uint32_t length) override;
    [[nodiscard]] plat::Task<void> WriteAsync(Bytes data) override;
    void Dispose() override;

    // The client's socket; null until one connected.
    [[nodiscard]] std::shared_ptr<plat::net::IStreamSocket> Socket() const;

    struct Passkey {};
    ObexServerConnection(Passkey, plat::bluetooth::RfcommServiceId serviceId,
                         std::optional<Attributes> attributes,
                         std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm);

protected:
    // For a derived connection over a socket accepted elsewhere; it overrides
    // WaitForClientAsync.
    explicit ObexServerConnection(std::shared_ptr<plat::net::IStreamSocket> connectedSocket);

private:
    void OnConnectionReceived(std::shared_ptr<plat::net::IStreamSocket> socket);
    void InitializeServiceSdpAttributes(plat::bluetooth::IRfcommServiceProvider& provider) const;

    mutable std::mutex _mutex;  // guards everything below but the constants
    std::shared_ptr<plat::net::IStreamSocket> _socket;
    std::optional<plat::bluetooth::RfcommServiceId> _serviceId;
    std::optional<Attributes> _attributes;
    std::shared_ptr<plat::bluetooth::IRfcomm> _rfcomm;
    std::shared_ptr<plat::bluetooth::IRfcommServiceProvider> _provider;
    std::shared_ptr<plat::net::IStreamSocketListener> _listener;
    plat::EventToken _connectionToken;
    bool _advertising = false;
    bool _disposed = false;
    plat::TaskCompletionSource<bool> _tcs{
        plat::TaskCreationOptions::RunContinuationsAsynchronously};
};

}  // namespace ObexLib::CliSrv::Server
