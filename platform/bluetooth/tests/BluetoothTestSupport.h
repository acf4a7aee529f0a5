#pragma once

// Helpers the Bluetooth tests share: blocking waits with a generous deadline.

#include <chrono>

#include "plat/Exception.h"
#include "plat/Task.h"

namespace plat::bluetooth::testing {

inline constexpr std::chrono::seconds kDeadline{20};

// The task's value, or a TimeoutException when it does not finish within the deadline.
template <typename T>
T Await(const Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw TimeoutException("the operation did not complete");
    }
    return task.Get();
}

}  // namespace plat::bluetooth::testing
