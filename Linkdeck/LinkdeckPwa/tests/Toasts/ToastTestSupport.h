#pragma once

// What the toast and badge tests share: waiting on tasks and platform changes, and looking up
// log lines.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <plat/Task.h>
#include <plat/TaskCompletionSource.h>
#include <plat/notifications/InMemoryToastPlatform.h>

#include "Common/Testing/RecordingLogger.h"

namespace LinkdeckPwa::Testing {

inline constexpr auto kDeadline = std::chrono::seconds(20);

template <typename T>
T Finish(const plat::Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw std::runtime_error("the task did not finish");
    }
    return task.Get();
}

// Waits until `holds()` is true, checking after every change of the platform's record.
inline bool WaitForPlatform(plat::notifications::InMemoryToastPlatform& platform,
                            const std::function<bool()>& holds) {
    // Copies: a raise racing with the removal below may still call the handler once.
    plat::TaskCompletionSource<bool> reached;
    const auto token = platform.Changed().Add([reached, holds] {
        if (holds()) {
            (void)reached.TrySetResult(true);
        }
    });
    if (holds()) {
        (void)reached.TrySetResult(true);
    }
    const bool done = reached.GetTask().WaitFor(kDeadline);
    platform.Changed().Remove(token);
    return done;
}

// True when a line of `level` reads exactly `line` ("Member() text").
inline bool HasLine(const Brindlewave::Testing::RecordingLogger& log,
                    Brindlewave::UiCommon::level_enum level, const std::string& line,
                    bool isPrivate = false) {
    for (const auto& logged : log.Lines()) {
        const auto& text = isPrivate ? logged.pii : logged.line;
        if (logged.level == level && logged.is_private == isPrivate && text == line) {
            return true;
        }
    }
    return false;
}

}  // namespace LinkdeckPwa::Testing
