#pragma once

// Hands the work over between the background worker and the window with its desktop
// companion. Start, stop and kill never fail to their caller.
//
// Threads: any.

#include "plat/Task.h"

namespace LinkdeckUniversalClient::Background {

class IFgBgSwitcher {
public:
    IFgBgSwitcher() = default;
    IFgBgSwitcher(const IFgBgSwitcher&) = delete;
    IFgBgSwitcher& operator=(const IFgBgSwitcher&) = delete;
    virtual ~IFgBgSwitcher() = default;

    [[nodiscard]] virtual plat::Task<void> StartBackgroundTask() = 0;
    [[nodiscard]] virtual plat::Task<void> StopBackgroundTask() = 0;
    [[nodiscard]] virtual plat::Task<void> KillBackgroundTaskProcess() = 0;
    [[nodiscard]] virtual plat::Task<void> WaitForAppServiceConnection() = 0;
    [[nodiscard]] virtual plat::Task<void> WaitForSwitchToFgAndLaunchDekstopProcess() = 0;
};

}  // namespace LinkdeckUniversalClient::Background
