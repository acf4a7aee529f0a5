#pragma once

// The server end of a stream channel over a Unix-domain socket: a thin view of a long-lived
// UnixListener. The stream server makes and releases one acceptor per connection, while the
// listener (owned by the composition) stays bound between them, so clients never meet a
// refusal in the gap.
//
// A connection that ends before its first byte is a probe (UnixSocketConnector::
// WaitServerAvailable) and is skipped; the stream handed out starts with the bytes read to
// find that out.

#include <memory>

#include "Common/Ipc/IIpcServerConnectionAcceptor.h"
#include "plat/net/UnixSockets.h"

namespace Brindlewave::Ipc {

class UnixSocketConnectionAcceptor final : public IIpcServerConnectionAcceptor {
public:
    explicit UnixSocketConnectionAcceptor(std::shared_ptr<plat::net::UnixListener> listener);

    // The next client's stream, with its Peer() credentials. Ends canceled when `ct` fires
    // (also while the first byte is awaited), and fails as the listener fails.
    [[nodiscard]] plat::Task<std::shared_ptr<plat::net::IByteStream>> Accept(
        plat::CancellationToken ct) override;
    // Leaves the listener as it is.
    void Dispose() override;

private:
    const std::shared_ptr<plat::net::UnixListener> listener_;
};

}  // namespace Brindlewave::Ipc
