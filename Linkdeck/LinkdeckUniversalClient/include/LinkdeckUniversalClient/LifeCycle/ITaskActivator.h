#pragma once

// Hands toast activations and in-process background tasks to their handlers.
//
// Threads: called on the UI thread.

#include <memory>

#include "plat/Task.h"
#include "plat/appmodel/ActivationArgs.h"
#include "plat/appmodel/BackgroundTaskInstance.h"

namespace LinkdeckUniversalClient::LifeCycle {

class ITaskActivator {
public:
    ITaskActivator() = default;
    ITaskActivator(const ITaskActivator&) = delete;
    ITaskActivator& operator=(const ITaskActivator&) = delete;
    virtual ~ITaskActivator() = default;

    // Does nothing for an activation that is not a toast's.
    [[nodiscard]] virtual plat::Task<void> TryHandleToastActivation(
        std::shared_ptr<plat::appmodel::IActivatedEventArgs> args) = 0;
    // Whether a handler took the task.
    [[nodiscard]] virtual plat::Task<bool> TryHandleTaskActivation(
        std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance) = 0;
};

}  // namespace LinkdeckUniversalClient::LifeCycle
