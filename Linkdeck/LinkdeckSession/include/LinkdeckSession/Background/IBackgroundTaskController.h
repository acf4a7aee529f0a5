#pragma once

// The window process's control of the background worker in the background task host: starting
// the app-close worker, keeping the startup worker registered as the user allows, handing it
// key-value messages ("__type" 0: a push notification under "notification"; 1: a toast
// activation under "activationData", with the user's input beside it; 2: a phone-call
// activation), tearing both workers down, and naming the worker's process.
//
// Threads: any. Implementations serialize the operations in arrival order.

#include <cstdint>

#include "plat/Task.h"
#include "plat/ValueSet.h"

namespace LinkdeckSession::Background {

class IBackgroundTaskController {
public:
    IBackgroundTaskController() = default;
    IBackgroundTaskController(const IBackgroundTaskController&) = delete;
    IBackgroundTaskController& operator=(const IBackgroundTaskController&) = delete;
    virtual ~IBackgroundTaskController() = default;

    // Starts the app-close worker; a refused start is logged, not reported.
    [[nodiscard]] virtual plat::Task<void> Start() = 0;
    // Completes when the message has been handed over (or dropped because the worker could not
    // be reached).
    [[nodiscard]] virtual plat::Task<void> Send(plat::ValueSet message) = 0;
    // Tears both workers down and registers the startup worker again when it is wanted.
    [[nodiscard]] virtual plat::Task<void> Stop() = 0;
    // The worker's process id; fails with plat::Exception "no process id" when none is known.
    [[nodiscard]] virtual plat::Task<std::int32_t> GetProcessId() = 0;
    // Brings the startup worker's registration in line with the user's choice; false when that
    // failed.
    [[nodiscard]] virtual plat::Task<bool> RegisterStartupTaskSafely() = 0;
};

}  // namespace LinkdeckSession::Background
