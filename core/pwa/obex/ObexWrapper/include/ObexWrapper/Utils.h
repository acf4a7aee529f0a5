#pragma once

#include <memory>
#include <string>

#include "plat/Clock.h"
#include "plat/Task.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"

namespace ObexWrapper::Utils {

// Unregisters the background task named `taskName` (canceling a running instance) and waits
// at most one second on `clock` for it to end. True when it ended in time or none was
// registered. Null arguments mean the process's platform and clock.
[[nodiscard]] plat::Task<bool> UnregisterTaskWait(
    std::string taskName, std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform = nullptr,
    std::shared_ptr<plat::IClock> clock = nullptr);

}  // namespace ObexWrapper::Utils
