#pragma once

// The shared state behind Task<T>: status, result, and the continuations waiting for it.
// One mutex-guarded transition from Running decides, once, who runs the continuations: a
// continuation registered before it is run by the completer, one registered after it is
// refused and its awaiter goes on by itself. Continuations never run under the mutex.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "plat/Exception.h"
#include "plat/SyncContext.h"

namespace plat {

enum class TaskStatus { Running, RanToCompletion, Faulted, Canceled };

namespace detail {

// Where asynchronous continuations without a context of their own run (the default pool).
void PostToThreadPool(Work work);

[[nodiscard]] std::uint64_t NextTaskId() noexcept;

// What waits for a task: a suspended coroutine or a plain callback, and the context it
// resumes on (null: inline on the completing thread).
struct Continuation {
    std::coroutine_handle<> handle;
    std::function<void()> callback;
    std::shared_ptr<SyncContext> context;
};

// A continuation on its way to a context. If the context drops it unrun (shut down, or
// refusing the post), the suspended coroutine is destroyed: its own task then ends as
// canceled instead of waiting for ever, and nothing leaks.
class PendingResumption {
public:
    explicit PendingResumption(Continuation continuation) noexcept
        : continuation_(std::move(continuation)) {}
    PendingResumption(const PendingResumption&) = delete;
    PendingResumption& operator=(const PendingResumption&) = delete;
    ~PendingResumption();

    void Run();
    // Gives the continuation up without destroying it (its owner resumes it another way).
    void Disarm() noexcept { ran_ = true; }

private:
    Continuation continuation_;
    bool ran_ = false;
};

class TaskStateBase {
public:
    TaskStateBase() noexcept = default;
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;
    // Raises the unobserved-failure event when the task faulted and nobody looked.
    ~TaskStateBase();

    [[nodiscard]] TaskStatus Status() const noexcept {
        return status_.load(std::memory_order_acquire);
    }
    [[nodiscard]] bool IsCompleted() const noexcept { return Status() != TaskStatus::Running; }
    // Drawn from the process-wide counter on first use: most tasks are never asked.
    [[nodiscard]] std::uint64_t Id() const noexcept {
        const std::uint64_t id = id_.load(std::memory_order_acquire);
        return id != 0 ? id : AssignId();
    }

    // Registers a continuation; false when the task has already completed (the caller then
    // goes on by itself).
    [[nodiscard]] bool TryAddContinuation(Continuation continuation);

    // The failure of a faulted or canceled task (null otherwise); marks it observed.
    [[nodiscard]] std::exception_ptr Exception() noexcept;
    void MarkObserved() noexcept { observed_.store(true, std::memory_order_relaxed); }

    void Wait();
    [[nodiscard]] bool WaitFor(std::chrono::nanoseconds timeout);

    // Continuations of completion sources created "always asynchronous" never run inside
    // the completing call.
    void SetAsynchronousContinuations() noexcept { asynchronous_continuations_ = true; }

    // Ends a task whose producer went away without completing it (a dropped completion
    // source, a coroutine destroyed while suspended).
    void BreakPromise(const char* why);

    // Completes with the pending value or failure a coroutine stored, and returns the one
    // continuation the finishing coroutine may transfer to directly (so long chains of
    // awaits do not grow the stack); std::noop_coroutine() when there is none.
    [[nodiscard]] std::coroutine_handle<> CompleteFromCoroutine() noexcept;

    // Stores a failure for CompleteFromCoroutine. OperationCanceledException means canceled.
    void SetPendingException(std::exception_ptr failure) noexcept;

    [[nodiscard]] bool TryFail(std::exception_ptr failure);
    [[nodiscard]] bool TryCancel();

protected:
    // Runs `store` (which writes the result) under the mutex if the task is still running,
    // publishes `status` and runs the continuations outside the mutex.
    template <typename Store>
    bool TryComplete(TaskStatus status, Store&& store) {
        std::vector<Continuation> continuations;
        {
            std::lock_guard lock(mutex_);
            if (status_.load(std::memory_order_relaxed) != TaskStatus::Running) {
                return false;
            }
            std::forward<Store>(store)();
            continuations = PublishLocked(status);
        }
        RunContinuations(continuations, nullptr);
        return true;
    }

    // The pending failure (canceled or faulted) or the stored value's status.
    void RethrowIfFailed();

    // Publishes the status of a state no other thread can reach yet: nobody can wait or
    // continue on it, so there is nothing to lock or to wake.
    void PublishUnshared(TaskStatus status) noexcept {
        status_.store(status, std::memory_order_release);
    }

    std::exception_ptr exception_;  // written once, before the status is published

private:
    [[nodiscard]] std::uint64_t AssignId() const noexcept;
    // The condition variable blocked waiters sleep on, made by the first of them (under the
    // mutex): a task nobody blocks on never builds one.
    std::condition_variable& CompletedSignalLocked();
    std::vector<Continuation> PublishLocked(TaskStatus status);
    void RunContinuations(std::vector<Continuation>& continuations,
                          std::coroutine_handle<>* transfer) noexcept;
    void RunContinuation(Continuation& continuation, std::coroutine_handle<>* transfer) noexcept;

    std::mutex mutex_;
    std::unique_ptr<std::condition_variable> completed_;
    std::atomic<TaskStatus> status_{TaskStatus::Running};
    std::atomic<bool> observed_{false};
    bool asynchronous_continuations_ = false;
    int blocked_waiters_ = 0;
    std::vector<Continuation> continuations_;
    mutable std::atomic<std::uint64_t> id_{0};
    TaskStatus pending_status_ = TaskStatus::RanToCompletion;
};

template <typename T>
class TaskState final : public TaskStateBase {
public:
    // User-provided (not defaulted) so that make_shared's value-initialization does not
    // zero the whole state before the members initialize themselves.
    TaskState() noexcept {}  // NOLINT(modernize-use-equals-default)

    template <typename U>
    bool TrySetResult(U&& value) {
        return TryComplete(TaskStatus::RanToCompletion,
                           [&] { value_.emplace(std::forward<U>(value)); });
    }

    // Completes a state that has not been shared yet (FromResult).
    template <typename U>
    void SetUnsharedResult(U&& value) {
        value_.emplace(std::forward<U>(value));
        PublishUnshared(TaskStatus::RanToCompletion);
    }

    // For a coroutine's co_return: stored now, published by CompleteFromCoroutine.
    template <typename U>
    void SetPendingValue(U&& value) {
        value_.emplace(std::forward<U>(value));
    }

    // The value, or the failure rethrown. Copies for copyable T so that any number of
    // awaiters can take it; a move-only value is moved out to its single consumer.
    T GetResult() {
        RethrowIfFailed();
        if constexpr (std::is_copy_constructible_v<T>) {
            return *value_;
        } else {
            return std::move(*value_);
        }
    }

private:
    std::optional<T> value_;
};

template <>
class TaskState<void> final : public TaskStateBase {
public:
    TaskState() noexcept {}  // NOLINT(modernize-use-equals-default): as above
    bool TrySetResult() {
        return TryComplete(TaskStatus::RanToCompletion, [] {});
    }
    void GetResult() { RethrowIfFailed(); }
};

}  // namespace detail
}  // namespace plat
