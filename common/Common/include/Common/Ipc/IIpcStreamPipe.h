#pragma once

// A client pipe over a stream channel: one message per connection.

#include "Common/Ipc/IIpcClientPipe.h"

namespace Brindlewave::Ipc {

class IIpcStreamPipe : public IIpcClientPipe {
public:
    // True when a server is there to connect to.
    [[nodiscard]] virtual plat::Task<bool> WaitAvailable() = 0;
};

}  // namespace Brindlewave::Ipc
