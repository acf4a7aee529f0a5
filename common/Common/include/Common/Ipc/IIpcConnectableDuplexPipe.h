#pragma once

// A duplex pipe that also reports whether it is connected.

#include "Common/Ipc/IIpcDuplexPipe.h"

namespace Brindlewave::Ipc {

class IIpcConnectableDuplexPipe : public IIpcDuplexPipe {
public:
    using ConnectionStateChangedEvent = plat::Event<bool>;

    // Raised with the new state each time it changes.
    [[nodiscard]] virtual ConnectionStateChangedEvent& ConnectionStateChanged() = 0;
    [[nodiscard]] virtual bool IsConnected() const = 0;
};

}  // namespace Brindlewave::Ipc
