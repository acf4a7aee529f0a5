#pragma once

// A server connection over a socket a listener has already accepted: the client is there, so
// WaitForClientAsync completes at once. Dispose closes the socket.

#include <memory>

#include "ObexLib/CliSrv/Server/ObexServerConnection.h"

namespace ObexWrapper::ObexConnections {

class ActiveServerObexConnection final : public ObexLib::CliSrv::Server::ObexServerConnection {
public:
    explicit ActiveServerObexConnection(std::shared_ptr<plat::net::IStreamSocket> socket)
        : ObexServerConnection(std::move(socket)) {}

    [[nodiscard]] plat::Task<void> WaitForClientAsync() override { return plat::CompletedTask(); }
};

}  // namespace ObexWrapper::ObexConnections
