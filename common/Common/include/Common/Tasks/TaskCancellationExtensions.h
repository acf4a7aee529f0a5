#pragma once

// Helpers that bound a wait by a time-out or a cancellation token, and let an abandoned
// operation finish without its failure going unobserved.
//
// None of them cancels the operation it waits on: an abandoned operation keeps running, and
// its outcome is observed and logged by `IgnoreUnawaitedTask` ("ignoring task", "ignoring task
// with ex=...") under the tag "Tasks.TaskCancellationExtensions".
//
// Threading: the results complete on the thread that decided them (the one completing the
// operation, the clock's timer thread, or inside ManualClock::Advance, or the cancelling
// thread); an awaiter resumes on its own context as usual. Every delay goes through the
// process's clock (plat::DefaultClock, a ManualClock in tests) and is canceled as soon as the
// operation wins, so per-call time-outs do not pile up timers. Token registrations end as
// soon as the race is decided; callbacks hold the helper's state weakly, so nothing of a
// helper outlives it in a token.
//
// An operation that never completes, raced against a token that is never canceled, leaves its
// helper's result pending for as long as the operation lives.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "plat/Cancellation.h"
#include "plat/Clock.h"
#include "plat/Exception.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"

namespace Brindlewave::Tasks {

class TaskCancellationExtensions {
public:
    TaskCancellationExtensions() = delete;

    // The operation's outcome, or plat::TimeoutException ("The operation has timed out.")
    // when `timeout` passes first; the operation is then handed to IgnoreUnawaitedTask.
    template <typename T>
    [[nodiscard]] static plat::Task<T> TimeoutAfter(plat::Task<T> operation,
                                                    plat::Duration timeout);

    // The operation's outcome, or a cancellation (plat::TaskCanceledException) when `token`
    // fires first (at once when it already has); the operation is then handed to
    // IgnoreUnawaitedTask.
    template <typename T>
    [[nodiscard]] static plat::Task<T> ThrowIfCancelled(plat::Task<T> operation,
                                                        plat::CancellationToken token);

    // The operation's outcome (its failure too) when it finishes first; completes normally
    // when `token` fires first, handing the operation to IgnoreUnawaitedTask.
    [[nodiscard]] static plat::Task<void> ReturnIfCancelled(plat::Task<void> operation,
                                                            plat::CancellationToken token);

    // Completes normally once `token` fires. A token that can never fire never completes it.
    [[nodiscard]] static plat::Task<void> WaitUntilCancelled(plat::CancellationToken token);

    // Runs `action` once when `timeout` passes before the operation finishes (to report
    // slowness), then completes with the operation's outcome in any case. The action runs on
    // the context current at the call (inline on the clock's thread when there was none);
    // a failure of it goes to the unhandled-exception hook.
    [[nodiscard]] static plat::Task<void> DoAfter(plat::Task<void> operation,
                                                  plat::Duration timeout,
                                                  std::function<void()> action);

    // Observes the operation's outcome when it finishes, on the completing thread (never
    // hopping to the caller's context): logs "ignoring task" for a result, "ignoring task with
    // ex=<failure>" for a failure, nothing for a cancellation. Its failure thereby counts as
    // observed. Holds nothing of the operation.
    template <typename T>
    static void IgnoreUnawaitedTask(const plat::Task<T>& operation);

    // A finished operation's value; its failure re-raised through RethrowTaskException; a
    // plat::TaskCanceledException when it was canceled; plat::InvalidOperationException
    // "Task is not completed" when it has not finished.
    template <typename T>
    static T ContinueWithTask(const plat::Task<T>& operation);

    // Logs "ex=<failure>" at warning level, then re-raises the failure itself (the kernel
    // never wraps a task's failure, so there is no aggregate to unwrap).
    [[noreturn]] static void RethrowTaskException(const std::exception_ptr& failure);

    // A task that ends canceled when `token` fires and never completes otherwise. The token
    // registration ends with the task.
    template <typename T>
    [[nodiscard]] static plat::Task<T> CreateCancellationTask(plat::CancellationToken token);

private:
    template <typename T>
    using State = plat::detail::TaskState<T>;

    // Runs `callback` once `task` has completed (at once when it already has): inline on the
    // completing thread, or posted to `context` when one is given.
    template <typename T>
    static void WhenCompleted(const plat::Task<T>& task, std::function<void()> callback,
                              std::shared_ptr<plat::SyncContext> context = nullptr) {
        const plat::detail::Continuation continuation{{}, callback, context};
        if (task.State()->TryAddContinuation(continuation)) {
            return;
        }
        if (context) {
            (void)context->TryPost(std::move(callback));
        } else {
            callback();
        }
    }

    // Keeps `helper` alive exactly as long as `result` is pending and referenced.
    template <typename T>
    static void KeepWhilePending(const std::shared_ptr<State<T>>& result,
                                 std::shared_ptr<void> helper) {
        (void)result->TryAddContinuation(
            plat::detail::Continuation{{}, [helper = std::move(helper)] {}, {}});
    }

    // Completes `result` with the finished operation's outcome.
    template <typename T>
    static void CompleteFrom(State<T>& result, const plat::Task<T>& operation,
                             bool throughContinueWithTask) {
        try {
            if constexpr (std::is_void_v<T>) {
                throughContinueWithTask ? ContinueWithTask(operation) : operation.Get();
                (void)result.TrySetResult();
            } else {
                (void)result.TrySetResult(throughContinueWithTask ? ContinueWithTask(operation)
                                                                  : operation.Get());
            }
        } catch (...) {
            (void)result.TryFail(std::current_exception());
        }
    }

    static void LogIgnored(plat::TaskStatus status, const std::exception_ptr& failure);

    // The decision of a race between an operation and a token or a delay.
    template <typename T>
    struct Race {
        std::weak_ptr<State<T>> result;
        std::atomic<bool> decided{false};
        plat::CancellationTokenSource delayCancel;
        std::mutex mutex;  // guards registration
        plat::CancellationRegistration registration;

        [[nodiscard]] bool Decide() noexcept { return !decided.exchange(true); }
        void EndRegistration() {
            plat::CancellationRegistration ending;
            {
                std::lock_guard lock(mutex);
                ending = std::move(registration);
            }
            ending.Dispose();
        }
        ~Race() {
            try {
                delayCancel.Cancel();
            } catch (...) {
                // Only callbacks of our own delay are registered on it, and they do not throw.
            }
        }
    };

    // The race of ThrowIfCancelled and ReturnIfCancelled. The operation's completion holds the
    // race; the token's callback holds it weakly.
    template <typename T>
    static plat::Task<T> RaceAgainstToken(plat::Task<T> operation, plat::CancellationToken token,
                                          bool failWhenCancelled);
};

template <typename T>
plat::Task<T> TaskCancellationExtensions::TimeoutAfter(plat::Task<T> operation,
                                                       plat::Duration timeout) {
    auto result = std::make_shared<State<T>>();
    auto race = std::make_shared<Race<T>>();
    race->result = result;
    auto delay = plat::DefaultClock()->Delay(timeout, race->delayCancel.Token());
    const std::weak_ptr<State<T>> weakOperation = operation.State();
    // The completion callback holds the operation itself: a source that completes with
    // asynchronous continuations may be gone (and nobody else hold the operation) by the time
    // the callback runs. The operation's continuation list lets go of it once it has run.
    WhenCompleted(operation, [race, operationState = operation.State()] {
        if (!race->Decide()) {
            return;
        }
        race->delayCancel.Cancel();
        const auto& finished = operationState;
        if (const auto pending = race->result.lock(); pending && finished) {
            CompleteFrom(*pending, plat::Task<T>(finished), true);
        } else if (finished) {
            (void)finished->Exception();  // nobody waits for the outcome any more
        }
    });
    WhenCompleted(delay, [weakRace = std::weak_ptr<Race<T>>(race), weakOperation] {
        const auto race = weakRace.lock();
        if (!race || !race->Decide()) {
            return;
        }
        if (const auto abandoned = weakOperation.lock()) {
            IgnoreUnawaitedTask(plat::Task<T>(abandoned));
        }
        if (const auto pending = race->result.lock()) {
            (void)pending->TryFail(std::make_exception_ptr(plat::TimeoutException()));
        }
    });
    return plat::Task<T>(std::move(result));
}

template <typename T>
plat::Task<T> TaskCancellationExtensions::ThrowIfCancelled(plat::Task<T> operation,
                                                           plat::CancellationToken token) {
    return RaceAgainstToken(std::move(operation), std::move(token), true);
}

inline plat::Task<void> TaskCancellationExtensions::ReturnIfCancelled(
    plat::Task<void> operation, plat::CancellationToken token) {
    return RaceAgainstToken(std::move(operation), std::move(token), false);
}

template <typename T>
plat::Task<T> TaskCancellationExtensions::RaceAgainstToken(plat::Task<T> operation,
                                                           plat::CancellationToken token,
                                                           bool failWhenCancelled) {
    auto result = std::make_shared<State<T>>();
    const auto settleCancelled = [failWhenCancelled](State<T>& pending) {
        if constexpr (std::is_void_v<T>) {
            if (!failWhenCancelled) {
                (void)pending.TrySetResult();
                return;
            }
        } else {
            (void)failWhenCancelled;  // a race with a value always ends canceled
        }
        (void)pending.TryCancel();
    };
    if (token.IsCancellationRequested()) {
        IgnoreUnawaitedTask(operation);
        settleCancelled(*result);
        return plat::Task<T>(std::move(result));
    }
    auto race = std::make_shared<Race<T>>();
    race->result = result;
    const std::weak_ptr<State<T>> weakOperation = operation.State();
    // Holds the operation, as in TimeoutAfter.
    WhenCompleted(operation, [race, operationState = operation.State(), failWhenCancelled] {
        if (!race->Decide()) {
            return;
        }
        race->EndRegistration();
        const auto& finished = operationState;
        if (const auto pending = race->result.lock(); pending && finished) {
            CompleteFrom(*pending, plat::Task<T>(finished), failWhenCancelled);
        } else if (finished) {
            (void)finished->Exception();
        }
    });
    auto registration =
        token.Register([weakRace = std::weak_ptr<Race<T>>(race), weakOperation, settleCancelled] {
            const auto race = weakRace.lock();
            if (!race || !race->Decide()) {
                return;
            }
            if (const auto abandoned = weakOperation.lock()) {
                IgnoreUnawaitedTask(plat::Task<T>(abandoned));
            }
            if (const auto pending = race->result.lock()) {
                settleCancelled(*pending);
            }
        });
    {
        std::lock_guard lock(race->mutex);
        if (!race->decided.load()) {
            race->registration = std::move(registration);
        }
    }
    return plat::Task<T>(std::move(result));
}

template <typename T>
void TaskCancellationExtensions::IgnoreUnawaitedTask(const plat::Task<T>& operation) {
    if (!operation.IsValid()) {
        return;
    }
    WhenCompleted(operation, [weak = std::weak_ptr<State<T>>(operation.State())] {
        if (const auto finished = weak.lock()) {
            const auto status = finished->Status();
            LogIgnored(status, status == plat::TaskStatus::Faulted ? finished->Exception()
                                                                   : std::exception_ptr{});
        }
    });
}

template <typename T>
T TaskCancellationExtensions::ContinueWithTask(const plat::Task<T>& operation) {
    switch (operation.Status()) {
        case plat::TaskStatus::RanToCompletion:
            return operation.Get();
        case plat::TaskStatus::Faulted:
            RethrowTaskException(operation.Exception());
        case plat::TaskStatus::Canceled:
            (void)operation.Exception();
            throw plat::TaskCanceledException();
        case plat::TaskStatus::Running:
            break;
    }
    throw plat::InvalidOperationException("Task is not completed");
}

template <typename T>
plat::Task<T> TaskCancellationExtensions::CreateCancellationTask(plat::CancellationToken token) {
    auto result = std::make_shared<State<T>>();
    auto registration = std::make_shared<plat::CancellationRegistration>(
        token.Register([weak = std::weak_ptr<State<T>>(result)] {
            if (const auto pending = weak.lock()) {
                (void)pending->TryCancel();
            }
        }));
    KeepWhilePending(result, std::move(registration));
    return plat::Task<T>(std::move(result));
}

}  // namespace Brindlewave::Tasks
