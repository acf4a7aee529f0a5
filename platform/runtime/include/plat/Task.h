#pragma once

// Task<T>: the result of an asynchronous operation, and the return type of our coroutines.
//
// - Hot: calling a coroutine runs it on the caller's thread until its first suspension.
// - Shared: a Task is a copyable handle; any number of awaiters may await one task, and each
//   gets a copy of the value (a move-only value goes to the one consumer that takes it).
// - `co_await task` resumes on the SyncContext current when the await began; with none
//   current, inline on the thread that completed the task. `co_await task.ConfigureAwait(false)`
//   always resumes inline on the completing thread (for library code that must not hop).
//   Awaiting a moved-from task (`co_await std::move(task)`) leaves `task` empty.
// - A coroutine that throws OperationCanceledException ends Canceled; any other exception
//   ends it Faulted. Awaiting (or Get()) rethrows the failure itself, never wrapped.
// - A faulted task whose failure nobody observed (await, Get, Exception) raises
//   plat::UnobservedTaskException() when its last reference goes.
// - A coroutine whose continuation can no longer be delivered (its context shut down) is
//   destroyed; its task ends Canceled, so Get() and awaiters return instead of hanging.

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "plat/Exception.h"
#include "plat/TaskHooks.h"
#include "plat/detail/TaskState.h"

namespace plat {

template <typename T = void>
class Task;

namespace detail {

template <typename T>
class TaskAwaiter {
public:
    TaskAwaiter(std::shared_ptr<TaskState<T>> state, bool capture_context) noexcept
        : state_(std::move(state)), capture_context_(capture_context) {}

    [[nodiscard]] bool await_ready() const noexcept { return state_->IsCompleted(); }

    bool await_suspend(std::coroutine_handle<> awaiting) {
        return state_->TryAddContinuation(
            Continuation{awaiting, {}, capture_context_ ? SyncContext::Current() : nullptr});
    }

    T await_resume() { return state_->GetResult(); }

private:
    std::shared_ptr<TaskState<T>> state_;
    bool capture_context_;
};

template <typename T>
class TaskPromiseBase {
public:
    TaskPromiseBase() : state_(std::make_shared<TaskState<T>>()) {}
    TaskPromiseBase(const TaskPromiseBase&) = delete;
    TaskPromiseBase& operator=(const TaskPromiseBase&) = delete;
    ~TaskPromiseBase() {
        // Still set only when the frame is destroyed before the coroutine finished.
        if (state_) {
            state_->BreakPromise("The coroutine was destroyed before it completed: the context "
                                 "that would have resumed it has shut down.");
        }
    }

    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> finishing) noexcept {
            auto state = std::move(finishing.promise().state_);
            // The frame goes first: nothing of it is needed any more, and the continuation
            // we transfer to may drop the last reference to this task.
            finishing.destroy();
            return state->CompleteFromCoroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { state_->SetPendingException(std::current_exception()); }

protected:
    std::shared_ptr<TaskState<T>> state_;
};

template <typename T>
class TaskPromise final : public TaskPromiseBase<T> {
public:
    Task<T> get_return_object() noexcept;
    template <typename U>
        requires std::is_convertible_v<U&&, T>
    void return_value(U&& value) {
        this->state_->SetPendingValue(std::forward<U>(value));
    }
};

template <>
class TaskPromise<void> final : public TaskPromiseBase<void> {
public:
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
};

}  // namespace detail

template <typename T>
class Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using value_type = T;

    // An empty handle; every member but IsValid() requires a valid task.
    Task() noexcept = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) noexcept
        : state_(std::move(state)) {}

    [[nodiscard]] bool IsValid() const noexcept { return state_ != nullptr; }
    [[nodiscard]] TaskStatus Status() const noexcept { return state_->Status(); }
    [[nodiscard]] bool IsCompleted() const noexcept { return state_->IsCompleted(); }
    [[nodiscard]] bool IsCompletedSuccessfully() const noexcept {
        return Status() == TaskStatus::RanToCompletion;
    }
    [[nodiscard]] bool IsFaulted() const noexcept { return Status() == TaskStatus::Faulted; }
    [[nodiscard]] bool IsCanceled() const noexcept { return Status() == TaskStatus::Canceled; }
    [[nodiscard]] std::uint64_t Id() const noexcept { return state_->Id(); }

    // The failure of a faulted or canceled task, null otherwise. Counts as observing it.
    [[nodiscard]] std::exception_ptr Exception() const noexcept { return state_->Exception(); }

    // Blocks the calling thread until the task completes, then returns its value or rethrows
    // its failure. For main() and tests only: blocking the thread whose context must run the
    // task's continuation deadlocks.
    T Get() const {
        state_->Wait();
        return state_->GetResult();
    }
    void Wait() const { state_->Wait(); }
    // Waits at most `timeout`; true when the task completed. Observes nothing.
    template <typename Rep, typename Period>
    [[nodiscard]] bool WaitFor(std::chrono::duration<Rep, Period> timeout) const {
        return state_->WaitFor(std::chrono::duration_cast<std::chrono::nanoseconds>(timeout));
    }

    // Awaits and resumes on the captured context. A temporary (or moved-from) task hands its
    // reference to the awaiter rather than sharing it, and is left empty.
    detail::TaskAwaiter<T> operator co_await() const& { return {CheckedState(), true}; }
    detail::TaskAwaiter<T> operator co_await() && {
        (void)CheckedState();
        return {std::move(state_), true};
    }

    // false: resume inline on the completing thread, whatever context is current.
    struct ConfiguredAwaitable {
        std::shared_ptr<detail::TaskState<T>> state;
        bool capture_context;
        detail::TaskAwaiter<T> operator co_await() const& noexcept {
            return {state, capture_context};
        }
        detail::TaskAwaiter<T> operator co_await() && noexcept {
            return {std::move(state), capture_context};
        }
    };
    [[nodiscard]] ConfiguredAwaitable ConfigureAwait(bool continue_on_captured_context) const {
        return {CheckedState(), continue_on_captured_context};
    }

    // Internal: the shared state (combinators and completion sources).
    [[nodiscard]] const std::shared_ptr<detail::TaskState<T>>& State() const noexcept {
        return state_;
    }

    friend bool operator==(const Task& a, const Task& b) noexcept {
        return a.state_ == b.state_;
    }

private:
    [[nodiscard]] const std::shared_ptr<detail::TaskState<T>>& CheckedState() const {
        if (!state_) {
            throw InvalidOperationException("An empty Task cannot be awaited.");
        }
        return state_;
    }

    std::shared_ptr<detail::TaskState<T>> state_;
};

template <typename T>
Task<T> detail::TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(this->state_);
}

inline Task<void> detail::TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(this->state_);
}

template <typename T>
struct IsTask : std::false_type {};
template <typename T>
struct IsTask<Task<T>> : std::true_type {};
template <typename T>
inline constexpr bool IsTaskV = IsTask<std::remove_cvref_t<T>>::value;

// Already completed tasks.
template <typename T>
[[nodiscard]] Task<std::decay_t<T>> FromResult(T&& value) {
    auto state = std::make_shared<detail::TaskState<std::decay_t<T>>>();
    state->SetUnsharedResult(std::forward<T>(value));
    return Task<std::decay_t<T>>(std::move(state));
}

[[nodiscard]] Task<void> CompletedTask();

template <typename T = void>
[[nodiscard]] Task<T> FromException(std::exception_ptr failure) {
    auto state = std::make_shared<detail::TaskState<T>>();
    (void)state->TryFail(std::move(failure));
    return Task<T>(std::move(state));
}

template <typename T = void, typename E>
    requires std::is_base_of_v<std::exception, std::decay_t<E>>
[[nodiscard]] Task<T> FromException(E&& failure) {
    return FromException<T>(std::make_exception_ptr(std::forward<E>(failure)));
}

template <typename T = void>
[[nodiscard]] Task<T> FromCanceled() {
    auto state = std::make_shared<detail::TaskState<T>>();
    (void)state->TryCancel();
    return Task<T>(std::move(state));
}

// The return type of coroutines nobody awaits (event handlers, fire-and-forget work). The
// frame frees itself when the coroutine ends; a failure escaping it goes to the process's
// unhandled-exception hook on the thread where it escaped.
struct FireAndForget {
    struct promise_type {
        FireAndForget get_return_object() const noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept {
            ReportUnhandledException(std::current_exception());
        }
    };
};

// Lets `task` run on without an awaiter; if it fails, the failure goes to the unhandled
// exception hook (cancellation is not a failure). Never hops to the caller's context.
template <typename T>
void Detach(Task<T> task) {
    if (!task.IsValid()) {
        return;
    }
    [](Task<T> detached) -> FireAndForget {
        try {
            (void)co_await detached.ConfigureAwait(false);
        } catch (const OperationCanceledException&) {
        }
    }(std::move(task));
}

}  // namespace plat
