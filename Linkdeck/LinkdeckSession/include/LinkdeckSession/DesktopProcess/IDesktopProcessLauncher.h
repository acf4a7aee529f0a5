#pragma once

// Starts the desktop companion and learns when it has connected back.

#include <optional>
#include <string>

#include "plat/Task.h"

namespace LinkdeckSession::DesktopProcess {

class IDesktopProcessLauncher {
public:
    IDesktopProcessLauncher() = default;
    IDesktopProcessLauncher(const IDesktopProcessLauncher&) = delete;
    IDesktopProcessLauncher& operator=(const IDesktopProcessLauncher&) = delete;
    virtual ~IDesktopProcessLauncher() = default;

    // `groupId`: one of the launcher's parameter groups, or none.
    [[nodiscard]] virtual plat::Task<void> LaunchAsync(std::optional<std::string> groupId) = 0;
    // The companion's app-service connection came up (true) or failed (false).
    virtual void OnLaunched(bool result) = 0;
};

}  // namespace LinkdeckSession::DesktopProcess
