#pragma once

// Combinators over tasks: run on the pool, wait for all, wait for the first, hop contexts.

#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "plat/SyncContext.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ThreadPool.h"

namespace plat {

// `co_await SwitchTo(context)` resumes the coroutine as work posted to `context`. Throws
// plat::ObjectDisposedException at the await when the context refuses the post.
class SwitchTo {
public:
    explicit SwitchTo(std::shared_ptr<SyncContext> context) : context_(std::move(context)) {}

    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        // Posted as a bare handle: if the context drops the work unrun later, the frame is
        // destroyed with it, as for any continuation (see PendingResumption).
        auto pending = std::make_shared<detail::PendingResumption>(
            detail::Continuation{awaiting, {}, nullptr});
        if (!context_->TryPost([pending] { pending->Run(); })) {
            pending->Disarm();
            throw ObjectDisposedException("The context has shut down and accepts no more work.");
        }
    }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<SyncContext> context_;
};

namespace detail {
template <typename F>
using InvokeResult = std::invoke_result_t<std::decay_t<F>&>;

template <typename F>
struct RunResult {
    using type = InvokeResult<F>;
};
template <typename F>
    requires IsTaskV<InvokeResult<F>>
struct RunResult<F> {
    using type = typename InvokeResult<F>::value_type;
};
}  // namespace detail

// Runs `fn` on the process's thread pool. A function returning a Task is awaited, so the
// result is the inner task's (never a task of a task).
template <typename F>
Task<typename detail::RunResult<F>::type> Run(F fn) {
    co_await SwitchTo(ThreadPool::Default());
    if constexpr (IsTaskV<detail::InvokeResult<F>>) {
        co_return co_await fn().ConfigureAwait(false);
    } else if constexpr (std::is_void_v<detail::InvokeResult<F>>) {
        fn();
    } else {
        co_return fn();
    }
}

namespace detail {

// Counts the tasks of WhenAll down and completes the aggregate on the last one.
template <typename T>
class WhenAllState {
public:
    WhenAllState(std::vector<Task<T>> tasks) : tasks_(std::move(tasks)), remaining_(tasks_.size()) {}

    void Start(const std::shared_ptr<WhenAllState>& self) {
        if (tasks_.empty()) {
            Finish();
            return;
        }
        for (const auto& task : tasks_) {
            if (!task.State()->TryAddContinuation(Continuation{{}, [self] { self->OneDone(); }, {}})) {
                OneDone();
            }
        }
    }

    [[nodiscard]] auto GetTask() const { return completion_.GetTask(); }

private:
    void OneDone() {
        if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Finish();
        }
    }

    // Faulted if any faulted (the first failure in task order), else canceled if any was,
    // else the values in task order.
    void Finish() {
        std::exception_ptr first_failure;
        bool any_canceled = false;
        for (const auto& task : tasks_) {
            if (task.IsFaulted() && !first_failure) {
                first_failure = task.Exception();
            } else if (task.IsFaulted()) {
                (void)task.Exception();  // observed through the aggregate
            } else if (task.IsCanceled()) {
                any_canceled = true;
            }
        }
        if (first_failure) {
            (void)completion_.TrySetException(first_failure);
        } else if (any_canceled) {
            (void)completion_.TrySetCanceled();
        } else if constexpr (std::is_void_v<T>) {
            (void)completion_.TrySetResult();
        } else {
            std::vector<T> values;
            values.reserve(tasks_.size());
            for (const auto& task : tasks_) {
                values.push_back(task.State()->GetResult());
            }
            (void)completion_.TrySetResult(std::move(values));
        }
        tasks_.clear();
    }

    using Result = std::conditional_t<std::is_void_v<T>, void, std::vector<T>>;
    std::vector<Task<T>> tasks_;
    std::atomic<std::size_t> remaining_;
    TaskCompletionSource<Result> completion_;
};

}  // namespace detail

// Completes when every task has: with the values in order; or Faulted with the first
// failure in task order when any faulted (every failure counts as observed); or Canceled
// when any was canceled and none faulted. An empty list completes at once.
template <typename T>
auto WhenAll(std::vector<Task<T>> tasks) {
    auto state = std::make_shared<detail::WhenAllState<T>>(std::move(tasks));
    auto task = state->GetTask();
    state->Start(state);
    return task;
}

template <typename... T>
Task<void> WhenAll(const Task<T>&... tasks) {
    std::vector<Task<void>> waits;
    waits.reserve(sizeof...(T));
    (waits.push_back([](Task<T> task) -> Task<void> {
         (void)co_await task.ConfigureAwait(false);
     }(tasks)),
     ...);
    return WhenAll(std::move(waits));
}

// Completes with the first task to complete, whatever its outcome (the result is never
// faulted itself). Throws plat::ArgumentException for an empty list.
template <typename T>
Task<Task<T>> WhenAny(std::vector<Task<T>> tasks) {
    if (tasks.empty()) {
        throw ArgumentException("The tasks argument contains no tasks.");
    }
    TaskCompletionSource<Task<T>> first;
    for (const auto& task : tasks) {
        // Weak: a task that never completes must not keep itself alive through its own
        // continuation list.
        auto on_completed = [first, weak = std::weak_ptr(task.State())] {
            if (auto state = weak.lock()) {
                (void)first.TrySetResult(Task<T>(std::move(state)));
            }
        };
        if (!task.State()->TryAddContinuation(detail::Continuation{{}, on_completed, {}})) {
            (void)first.TrySetResult(task);
            break;
        }
    }
    return first.GetTask();
}

}  // namespace plat
