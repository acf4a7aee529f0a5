#pragma once

// The server end of a stream channel: waits for the next client and hands back its connected,
// readable stream. The stream server resolves one acceptor per connection and releases it
// after; whatever must outlive a connection (a bound socket) lives elsewhere.

#include <memory>

#include "plat/Cancellation.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"
#include "plat/net/ByteStream.h"

namespace Brindlewave::Ipc {

class IIpcServerConnectionAcceptor : public plat::IDisposable {
public:
    // The next client's connection. Ends canceled (or failed) when `ct` is canceled while
    // waiting.
    [[nodiscard]] virtual plat::Task<std::shared_ptr<plat::net::IByteStream>> Accept(
        plat::CancellationToken ct) = 0;
};

}  // namespace Brindlewave::Ipc
