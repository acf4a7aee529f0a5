#pragma once

// The background task host's end of the pipe: a view of the pipe's listener, which the
// composition owns for the host's lifetime (so the socket stays bound between the
// connections the stream server accepts one at a time). A second live server of the pipe is
// refused when its listener is created (kAlreadyExists).
//
// Threads: any.

#include <memory>

#include "Common/Ipc/IIpcServerConnectionAcceptor.h"
#include "Common/Ipc/UnixSocketConnectionAcceptor.h"
#include "LinkdeckSession/Ipc/Interfaces/IPipeServerValidator.h"
#include "plat/ioc/Resolver.h"
#include "plat/net/UnixSockets.h"

namespace LinkdeckSession::Ipc::Impl {

class NamedPipeServerAllocator final : public Brindlewave::Ipc::IIpcServerConnectionAcceptor {
public:
    NamedPipeServerAllocator(std::shared_ptr<plat::net::UnixListener> listener,
                             std::shared_ptr<Interfaces::IPipeServerValidator> validator);
    // For the container: takes the pipe's UnixListener and the IPipeServerValidator.
    [[nodiscard]] static std::shared_ptr<NamedPipeServerAllocator> Create(plat::ioc::Resolver& resolver);

    // The next client's stream once it passed the validator; a client that does not is
    // disconnected and its failure raised.
    [[nodiscard]] plat::Task<std::shared_ptr<plat::net::IByteStream>> Accept(
        plat::CancellationToken ct) override;
    // Logs; the listener stays with its owner.
    void Dispose() override;

private:
    Brindlewave::Ipc::UnixSocketConnectionAcceptor _pipeServer;
    const std::shared_ptr<Interfaces::IPipeServerValidator> _validator;
};

}  // namespace LinkdeckSession::Ipc::Impl
