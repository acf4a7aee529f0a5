#pragma once

// A receiving pipe that is started and stopped, and reports its failures.

#include <exception>

#include "Common/Ipc/IIpcServerPipe.h"
#include "plat/Task.h"

namespace Brindlewave::Ipc {

class IIpcServer : public IIpcServerPipe {
public:
    using ErrorOccurredEvent = plat::Event<const std::exception_ptr&>;

    [[nodiscard]] virtual ErrorOccurredEvent& ErrorOccurred() = 0;
    [[nodiscard]] virtual plat::Task<void> Start() = 0;
    [[nodiscard]] virtual plat::Task<void> Stop() = 0;
};

}  // namespace Brindlewave::Ipc
