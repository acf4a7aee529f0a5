#pragma once

// Asks the desktop companion to end a process of the app's own (the background task host
// that outlived its worker).
//
// Threads: any.

#include <cstdint>

#include "plat/Task.h"

namespace LinkdeckSession::Win32IpcUtils {

class IWin32IpcUtils {
public:
    IWin32IpcUtils() = default;
    IWin32IpcUtils(const IWin32IpcUtils&) = delete;
    IWin32IpcUtils& operator=(const IWin32IpcUtils&) = delete;
    virtual ~IWin32IpcUtils() = default;

    // Completes once the companion answered, or the request failed (logged); never fails.
    [[nodiscard]] virtual plat::Task<void> KillProcess(std::int32_t processId) = 0;
};

}  // namespace LinkdeckSession::Win32IpcUtils
