#pragma once

// Running test code on an event loop and waiting until loops have caught up.

#include <chrono>
#include <thread>
#include <type_traits>

#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

namespace LinkdeckPwa::Testing {

// Runs `fn` on `loop`'s thread and hands back its result.
template <typename F>
auto RunOn(plat::EventLoop& loop, F fn) {
    using Result = std::invoke_result_t<F&>;
    plat::TaskCompletionSource<std::conditional_t<std::is_void_v<Result>, bool, Result>> done;
    loop.Post([done, fn]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                fn();
                done.SetResult(true);
            } else {
                done.SetResult(fn());
            }
        } catch (...) {
            done.SetException(std::current_exception());
        }
    });
    auto task = done.GetTask();
    if (!task.WaitFor(std::chrono::seconds(20))) {
        throw plat::TimeoutException("the loop did not run the work");
    }
    if constexpr (std::is_void_v<Result>) {
        (void)task.Get();
    } else {
        return task.Get();
    }
}

// Returns once every item posted to `loop` before the call has run.
inline void Flush(plat::EventLoop& loop) {
    RunOn(loop, [] {});
}

inline std::thread::id ThreadOf(plat::EventLoop& loop) {
    return RunOn(loop, [] { return std::this_thread::get_id(); });
}

}  // namespace LinkdeckPwa::Testing
