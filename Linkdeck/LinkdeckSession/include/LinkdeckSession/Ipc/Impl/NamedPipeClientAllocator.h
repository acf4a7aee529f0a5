#pragma once

// The window process's end of the pipe: connects through the NamedPipeConnector and talks
// only to a server that passed the validator. Made and released for each message.
//
// Threads: any; Dispose closes the last stream it connected.

#include <memory>
#include <mutex>

#include "Common/Ipc/IIpcStreamConnector.h"
#include "LinkdeckSession/Ipc/Impl/NamedPipeConnector.h"
#include "LinkdeckSession/Ipc/Interfaces/IPipeClientValidator.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::Ipc::Impl {

class NamedPipeClientAllocator final : public Brindlewave::Ipc::IIpcStreamConnector {
public:
    NamedPipeClientAllocator(std::shared_ptr<NamePipeClientFix::NamedPipeConnector> connector,
                             std::shared_ptr<Interfaces::IPipeClientValidator> validator);
    // For the container: takes the NamedPipeConnector and the IPipeClientValidator.
    [[nodiscard]] static std::shared_ptr<NamedPipeClientAllocator> Create(plat::ioc::Resolver& resolver);
    ~NamedPipeClientAllocator() override;

    // The validated stream; a server that fails the check is disconnected and its failure
    // raised, as are the connector's failures.
    [[nodiscard]] plat::Task<std::shared_ptr<plat::net::IByteStream>> Connect(
        plat::CancellationToken ct = plat::CancellationToken::None()) override;
    // False when the pipe did not show within the connector's attempts.
    [[nodiscard]] plat::Task<bool> WaitServerAvailable(
        plat::CancellationToken ct = plat::CancellationToken::None()) override;
    void Dispose() override;

private:
    const std::shared_ptr<NamePipeClientFix::NamedPipeConnector> connector_;
    const std::shared_ptr<Interfaces::IPipeClientValidator> _validator;
    std::mutex mutex_;
    std::shared_ptr<plat::net::IByteStream> _pipe;
};

}  // namespace LinkdeckSession::Ipc::Impl
