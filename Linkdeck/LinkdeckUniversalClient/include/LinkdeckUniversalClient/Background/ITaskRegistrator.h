#pragma once

// Keeps the window process's background-task registrations in line with the enabled
// features: the toast, push and network tasks and the phone-call tasks.
//
// Threads: any; every registration waits for the registrator to be ready.

#include "plat/Task.h"

namespace LinkdeckUniversalClient::Background {

class ITaskRegistrator {
public:
    ITaskRegistrator() = default;
    ITaskRegistrator(const ITaskRegistrator&) = delete;
    ITaskRegistrator& operator=(const ITaskRegistrator&) = delete;
    virtual ~ITaskRegistrator() = default;

    // Completes once the task controller was prepared (also when that failed).
    [[nodiscard]] virtual plat::Task<void> WaitReady() = 0;
    [[nodiscard]] virtual plat::Task<void> RegisterForegroundTriggerTasks() = 0;
    // The startup worker, and the toast task when the welcome toast is on.
    [[nodiscard]] virtual plat::Task<void> RegisterPreInstall() = 0;
    [[nodiscard]] virtual plat::Task<void> RegisterToastTask() = 0;
    [[nodiscard]] virtual plat::Task<void> RegisterCommonTriggerTasks() = 0;
    [[nodiscard]] virtual plat::Task<bool> AreCommonTasksRegistered() = 0;
    [[nodiscard]] virtual bool ShouldRegisterToastTasks() = 0;
    [[nodiscard]] virtual bool ShouldRegisterPushTasks() = 0;
    [[nodiscard]] virtual plat::Task<void> UnregisterAllTriggerTasks() = 0;
    [[nodiscard]] virtual plat::Task<void> UnregisterForegroundTasks() = 0;
};

}  // namespace LinkdeckUniversalClient::Background
