#pragma once

// The two process-wide places where failures nobody handled end up. The error-handling
// component subscribes to both; until it does, failures are written to stderr.

#include <cstdint>
#include <exception>
#include <functional>

#include "plat/Event.h"

namespace plat {

// A failure that escaped where nobody could catch it: a detached coroutine, work posted to an
// event loop. The hook runs on the thread where the failure escaped, with that thread's
// current context still installed.
using UnhandledExceptionHook = std::function<void(std::exception_ptr)>;

// Replaces the hook and returns the previous one (an empty function means "write to stderr").
UnhandledExceptionHook SetUnhandledExceptionHook(UnhandledExceptionHook hook);

// Hands `failure` to the current hook. Never throws: a hook that throws is reported to stderr.
void ReportUnhandledException(std::exception_ptr failure) noexcept;

// Restores the previous hook at the end of a scope (tests).
class ScopedUnhandledExceptionHook {
public:
    explicit ScopedUnhandledExceptionHook(UnhandledExceptionHook hook)
        : previous_(SetUnhandledExceptionHook(std::move(hook))) {}
    ~ScopedUnhandledExceptionHook() { SetUnhandledExceptionHook(std::move(previous_)); }
    ScopedUnhandledExceptionHook(const ScopedUnhandledExceptionHook&) = delete;
    ScopedUnhandledExceptionHook& operator=(const ScopedUnhandledExceptionHook&) = delete;

private:
    UnhandledExceptionHook previous_;
};

// Raised when the last reference to a faulted task goes while nobody has looked at its
// failure. Handlers may call SetObserved() to say they took care of it.
class UnobservedTaskExceptionEventArgs {
public:
    UnobservedTaskExceptionEventArgs(std::exception_ptr exception, std::uint64_t task_id)
        : exception_(std::move(exception)), task_id_(task_id) {}

    [[nodiscard]] const std::exception_ptr& Exception() const noexcept { return exception_; }
    // The task's id (never 0 for a task of this kernel).
    [[nodiscard]] std::uint64_t TaskId() const noexcept { return task_id_; }
    [[nodiscard]] bool Observed() const noexcept { return observed_; }
    void SetObserved() noexcept { observed_ = true; }

private:
    std::exception_ptr exception_;
    std::uint64_t task_id_;
    bool observed_ = false;
};

// The process-wide event; raised on the thread that dropped the last reference, inside that
// reference's destructor, so handlers must be quick and must not block.
Event<UnobservedTaskExceptionEventArgs&>& UnobservedTaskException();

}  // namespace plat
