#pragma once

// The client end of a stream channel: connects to the server and hands back the connected,
// writable stream. Made and released for each message.

#include <memory>

#include "plat/Cancellation.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"
#include "plat/net/ByteStream.h"

namespace Brindlewave::Ipc {

class IIpcStreamConnector : public plat::IDisposable {
public:
    // The connected stream; fails as the channel fails (no server, a peer that does not pass
    // the channel's checks).
    [[nodiscard]] virtual plat::Task<std::shared_ptr<plat::net::IByteStream>> Connect(
        plat::CancellationToken ct = plat::CancellationToken::None()) = 0;
    // True when a server end exists to connect to.
    [[nodiscard]] virtual plat::Task<bool> WaitServerAvailable(
        plat::CancellationToken ct = plat::CancellationToken::None()) = 0;
};

}  // namespace Brindlewave::Ipc
