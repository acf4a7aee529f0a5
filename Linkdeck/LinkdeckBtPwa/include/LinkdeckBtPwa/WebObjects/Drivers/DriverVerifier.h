#pragma once

// Asks the desktop companion to verify a named driver and hands script the companion's
// number; -1 stands for "no answer" (no pipe, no "Result", any failure), so the operation
// never fails towards script.
//
// Threads: the request runs on the caller's context and waits for the companion without a
// limit of its own. The pipe is process-wide; SetPipe may run on any thread, and each request
// reads it once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Common/Ipc/IIpcDuplexPipe.h"
#include "plat/Task.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Drivers {

class DriverVerifier final {
public:
    static constexpr std::int32_t kNoAnswer = -1;

    [[nodiscard]] static std::shared_ptr<DriverVerifier> Create();
    [[nodiscard]] static std::shared_ptr<DriverVerifier> Create(plat::ioc::Resolver& resolver);

    // The companion's pipe; null unsets it.
    static void SetPipe(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe);

    // A null name is logged at err and answered with -1.
    [[nodiscard]] plat::Task<std::int32_t> VerifyDriver(std::optional<std::string> driverName);
};

}  // namespace LinkdeckBtPwa::WebObjects::Drivers
