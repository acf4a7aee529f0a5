#pragma once

// Sends one message on several pipes, in list order, each after the previous one has sent.

#include <memory>
#include <vector>

#include "Common/Ipc/IIpcClientPipe.h"

namespace Brindlewave::Ipc {

class IpcClientComposite final : public IIpcClientPipe {
public:
    explicit IpcClientComposite(std::vector<std::shared_ptr<IIpcClientPipe>> pipes);

    // The first failure ends the call with that failure; the pipes after it are not sent to.
    [[nodiscard]] plat::Task<void> SendMessage(plat::ValueSet message) override;

private:
    std::shared_ptr<const std::vector<std::shared_ptr<IIpcClientPipe>>> _pipes;
};

}  // namespace Brindlewave::Ipc
