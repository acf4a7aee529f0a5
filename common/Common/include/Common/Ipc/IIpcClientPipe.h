#pragma once

// A pipe that sends key-value messages.

#include "plat/Task.h"
#include "plat/ValueSet.h"

namespace Brindlewave::Ipc {

class IIpcClientPipe {
public:
    IIpcClientPipe() = default;
    IIpcClientPipe(const IIpcClientPipe&) = delete;
    IIpcClientPipe& operator=(const IIpcClientPipe&) = delete;
    virtual ~IIpcClientPipe() = default;

    // Completes when the message has been sent; fails as the channel fails.
    [[nodiscard]] virtual plat::Task<void> SendMessage(plat::ValueSet message) = 0;
};

}  // namespace Brindlewave::Ipc
