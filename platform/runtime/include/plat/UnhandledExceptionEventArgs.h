#pragma once

// What a dispatcher hands its exception event when work it ran let a failure escape.

#include <exception>
#include <utility>

namespace plat {

class UnhandledExceptionEventArgs {
public:
    // `exception` is the failure that escaped (never null); `is_terminating` says whether the
    // source ends the process after the event.
    UnhandledExceptionEventArgs(std::exception_ptr exception, bool is_terminating) noexcept
        : exception_(std::move(exception)), is_terminating_(is_terminating) {}

    [[nodiscard]] const std::exception_ptr& Exception() const noexcept { return exception_; }
    [[nodiscard]] bool IsTerminating() const noexcept { return is_terminating_; }

private:
    std::exception_ptr exception_;
    bool is_terminating_;
};

}  // namespace plat
