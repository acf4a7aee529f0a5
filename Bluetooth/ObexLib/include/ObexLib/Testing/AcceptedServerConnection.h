#pragma once

// A server connection over a stream that is already connected: there is no listener to wait
// on, so WaitForClientAsync completes at once. Dispose closes the stream.

#include <memory>

#include "ObexLib/CliSrv/Server/ObexServerConnection.h"

namespace ObexLib::Testing {

class AcceptedServerConnection final : public CliSrv::Server::ObexServerConnection {
public:
    explicit AcceptedServerConnection(std::shared_ptr<plat::net::IStreamSocket> socket)
        : ObexServerConnection(std::move(socket)) {}
    [[nodiscard]] plat::Task<void> WaitForClientAsync() override { return plat::CompletedTask(); }
};

}  // namespace ObexLib::Testing
