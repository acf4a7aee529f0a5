#pragma once

// Waits for a task's outcome in a test, within a generous deadline, so a hang fails the test
// instead of stalling the run.

#include <chrono>
#include <stdexcept>

#include "plat/Task.h"

namespace Brindlewave::Testing {

inline constexpr std::chrono::seconds kAwaitDeadline{20};

// The task's result, or its failure rethrown; std::runtime_error past the deadline.
template <typename T>
T AwaitTask(const plat::Task<T>& task) {
    if (!task.WaitFor(kAwaitDeadline)) {
        throw std::runtime_error("the task did not complete within the deadline");
    }
    return task.Get();
}

}  // namespace Brindlewave::Testing
