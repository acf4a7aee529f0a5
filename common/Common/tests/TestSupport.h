#pragma once

// Waiting helpers for tests: every wait has a generous deadline, so a fault shows as a failed
// test instead of a hung run.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

#include "Common/Testing/RecordingLogger.h"
#include "plat/Task.h"

namespace Brindlewave::Testing {

inline constexpr std::chrono::seconds kDeadline{20};

// The task's value (or its failure rethrown) once it completes; throws std::runtime_error
// when it has not completed within the deadline.
template <typename T>
T Await(const plat::Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw std::runtime_error("the task did not complete within the deadline");
    }
    return task.Get();
}

// A public (non-private) logged line.
[[nodiscard]] inline LoggedLine Line(UiCommon::level_enum level, std::string tag,
                                     std::string line) {
    return {level, std::move(tag), std::move(line), false, {}};
}

// Waits for completion without observing the outcome.
template <typename T>
[[nodiscard]] bool Completes(const plat::Task<T>& task) {
    return task.WaitFor(kDeadline);
}

}  // namespace Brindlewave::Testing
