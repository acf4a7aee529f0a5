#pragma once

// Completes a Task<T> from outside a coroutine: a platform callback, another thread, a timer.
//
// Copies share one task. When the last copy goes while the task is still running, the task
// ends Canceled ("broken promise") so that its awaiters are not left waiting for ever.
// Never complete a source while holding a mutex that a continuation might take: inline
// continuations run inside the completing call.

#include <exception>
#include <memory>
#include <utility>

#include "plat/Task.h"

namespace plat {

enum class TaskCreationOptions {
    // Continuations without a context of their own run inside the completing call.
    None,
    // Continuations never run inside the completing call: they are posted to their context,
    // or to the thread pool when they have none, even when that context is the current one.
    RunContinuationsAsynchronously,
};

template <typename T = void>
class TaskCompletionSource {
public:
    explicit TaskCompletionSource(TaskCreationOptions options = TaskCreationOptions::None)
        : holder_(std::make_shared<Holder>(options)) {}

    [[nodiscard]] Task<T> GetTask() const { return Task<T>(holder_->state); }

    // The Try forms return false when the task has already completed; the others throw
    // plat::InvalidOperationException then.
    template <typename U = T>
        requires(!std::is_void_v<T>)
    bool TrySetResult(U&& value) const {
        return holder_->state->TrySetResult(std::forward<U>(value));
    }
    bool TrySetResult() const
        requires std::is_void_v<T>
    {
        return holder_->state->TrySetResult();
    }
    template <typename U = T>
        requires(!std::is_void_v<T>)
    void SetResult(U&& value) const {
        Check(TrySetResult(std::forward<U>(value)));
    }
    void SetResult() const
        requires std::is_void_v<T>
    {
        Check(TrySetResult());
    }

    // An OperationCanceledException cancels the task instead of faulting it.
    bool TrySetException(std::exception_ptr failure) const {
        return holder_->state->TryFail(std::move(failure));
    }
    void SetException(std::exception_ptr failure) const {
        Check(TrySetException(std::move(failure)));
    }
    template <typename E>
        requires std::is_base_of_v<std::exception, std::decay_t<E>>
    bool TrySetException(E&& failure) const {
        return TrySetException(std::make_exception_ptr(std::forward<E>(failure)));
    }
    template <typename E>
        requires std::is_base_of_v<std::exception, std::decay_t<E>>
    void SetException(E&& failure) const {
        SetException(std::make_exception_ptr(std::forward<E>(failure)));
    }

    bool TrySetCanceled() const { return holder_->state->TryCancel(); }
    void SetCanceled() const { Check(TrySetCanceled()); }

private:
    struct Holder {
        explicit Holder(TaskCreationOptions options)
            : state(std::make_shared<detail::TaskState<T>>()) {
            if (options == TaskCreationOptions::RunContinuationsAsynchronously) {
                state->SetAsynchronousContinuations();
            }
        }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;
        ~Holder() {
            state->BreakPromise("The task's completion source was destroyed before completing it.");
        }
        std::shared_ptr<detail::TaskState<T>> state;
    };

    static void Check(bool completed) {
        if (!completed) {
            throw InvalidOperationException(
                "An attempt was made to transition a task to a final state when it had already "
                "completed.");
        }
    }

    std::shared_ptr<Holder> holder_;
};

}  // namespace plat
