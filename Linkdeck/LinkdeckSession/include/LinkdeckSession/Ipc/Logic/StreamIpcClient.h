#pragma once

// The sending end of a one-way stream channel: each message opens a connection of its own,
// writes the cipher's output of the serialized set (UTF-8, no byte-order mark) and closes, so
// the server reads the message to the end of the stream. Nothing is retried.
//
// The connector, the serialization and the cipher are resolved from the class factory for
// each call; the connector is released through it in every case.
//
// Threads: any, at once; the object keeps no state between calls.

#include <memory>

#include "Common/Factory/IClassFactory.h"
#include "Common/Ipc/IIpcStreamPipe.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::Ipc::Logic {

class StreamIpcClient final : public Brindlewave::Ipc::IIpcStreamPipe {
public:
    explicit StreamIpcClient(std::shared_ptr<Brindlewave::Factory::IClassFactory> resolver);
    // For the container.
    [[nodiscard]] static std::shared_ptr<StreamIpcClient> Create(plat::ioc::Resolver& resolver);

    // Fails with the failure of the connect, the serialization, the cipher or the write.
    [[nodiscard]] plat::Task<void> SendMessage(plat::ValueSet valueSet) override;
    // The connector's WaitServerAvailable.
    [[nodiscard]] plat::Task<bool> WaitAvailable() override;

private:
    std::shared_ptr<Brindlewave::Factory::IClassFactory> _resolver;
};

}  // namespace LinkdeckSession::Ipc::Logic
