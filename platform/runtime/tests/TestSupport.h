#pragma once

// Small helpers shared by the runtime's tests.

#include <chrono>
#include <functional>
#include <thread>
#include <type_traits>

#include "plat/EventLoop.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"

namespace plat::testing {

using namespace std::chrono_literals;

// Long enough never to fire on a healthy run, short enough to end a broken one.
inline constexpr auto kDeadline = 20s;

// Runs `start` on `loop`'s thread and hands back the task it returned (or its value).
template <typename F>
auto StartOn(EventLoop& loop, F start) {
    using Result = std::invoke_result_t<F&>;
    TaskCompletionSource<Result> started;
    loop.Post([started, start]() mutable { started.SetResult(start()); });
    auto task = started.GetTask();
    if (!task.WaitFor(kDeadline)) {
        throw TimeoutException("the loop did not run the start-up work");
    }
    return task.Get();
}

inline std::thread::id ThreadOf(EventLoop& loop) {
    return StartOn(loop, [] { return std::this_thread::get_id(); });
}

}  // namespace plat::testing
