#pragma once

// Asks the desktop companion to update the PC's Bluetooth drivers and hands script its yes or
// no; false also stands for "no answer" (no pipe, no "Result", any failure).
//
// Threads: as DriverVerifier; the two classes hold separate pipes.

#include <memory>

#include "Common/Ipc/IIpcDuplexPipe.h"
#include "plat/Task.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Drivers {

class DriverUpdater final {
public:
    [[nodiscard]] static std::shared_ptr<DriverUpdater> Create();
    [[nodiscard]] static std::shared_ptr<DriverUpdater> Create(plat::ioc::Resolver& resolver);

    // The companion's pipe; null unsets it.
    static void SetPipe(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe);

    [[nodiscard]] plat::Task<bool> UpdateBtDrivers();
};

}  // namespace LinkdeckBtPwa::WebObjects::Drivers
