#pragma once

// The process-wide companion pipe of one driver class, and its SetPipe log line.

#include <memory>

#include "Common/Ipc/IIpcDuplexPipe.h"
#include "Common/Logging/Logger.h"
#include "plat/AtomicSharedPtr.h"

namespace LinkdeckBtPwa::WebObjects::Drivers {

template <typename Owner>
class DriverPipe {
public:
    DriverPipe() = delete;

    static void Set(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe) {
        Brindlewave::UiCommon::Logger::Log(pipe ? "Pipe set" : "Pipe not set", "SetPipe");
        Slot().store(std::move(pipe));
    }
    [[nodiscard]] static std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> Get() { return Slot().load(); }

private:
    static plat::AtomicSharedPtr<Brindlewave::Ipc::IIpcDuplexPipe>& Slot() {
        static auto& slot = *new plat::AtomicSharedPtr<Brindlewave::Ipc::IIpcDuplexPipe>();
        return slot;
    }
};

}  // namespace LinkdeckBtPwa::WebObjects::Drivers
