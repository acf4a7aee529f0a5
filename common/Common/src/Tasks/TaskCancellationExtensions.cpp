/*
 * Builds tasks that end on a cancellation or mirror another operation, and logs failures that are
 * ignored or passed on. The task-building methods share one pattern: a result state is created,
 * continuations or callbacks complete it later, and the caller gets a task over it. Those
 * callbacks reach the result through weak pointers, so waiting for an event does not by itself
 * keep an abandoned result alive.
 */
#include "Common/Tasks/TaskCancellationExtensions.h"

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"

namespace Brindlewave::Tasks {

using UiCommon::level_enum;
using UiCommon::Logger;

void TaskCancellationExtensions::LogIgnored(plat::TaskStatus status,
                                            const std::exception_ptr& failure) {
    switch (status) {
        case plat::TaskStatus::RanToCompletion:
            Logger::Log("ignoring task", "IgnoreUnawaitedTask");
            break;
        case plat::TaskStatus::Faulted:
            Logger::Log("ignoring task with ex=" + Errors::ExceptionUtils::ToStringNoStack(failure),
                        "IgnoreUnawaitedTask");
            break;
        case plat::TaskStatus::Canceled:
        // Neither state has an outcome worth a line, so nothing is logged.
        case plat::TaskStatus::Running:
            break;
    }
}

void TaskCancellationExtensions::RethrowTaskException(const std::exception_ptr& failure) {
    // Logged first, because the rethrow leaves the method; failure must not be null.
    Logger::Log(level_enum::warn, "ex=" + Errors::ExceptionUtils::ToStringNoStack(failure),
                "RethrowTaskException");
    std::rethrow_exception(failure);
}

plat::Task<void> TaskCancellationExtensions::WaitUntilCancelled(plat::CancellationToken token) {
    auto result = std::make_shared<State<void>>();
    auto registration = std::make_shared<plat::CancellationRegistration>(
        token.Register([weak = std::weak_ptr<State<void>>(result)] {
            if (const auto pending = weak.lock()) {
                (void)pending->TrySetResult();
            }
        }));
    KeepWhilePending(result, std::move(registration));
    return plat::Task<void>(std::move(result));
}

plat::Task<void> TaskCancellationExtensions::DoAfter(plat::Task<void> operation,
                                                     plat::Duration timeout,
                                                     std::function<void()> action) {
    // Shared by the two continuations below. The operation's continuation owns it and the delay's
    // only watches it, so once the last owner goes, the destructor cancels a delay that is still
    // running.
    struct Slowness {
        std::weak_ptr<State<void>> result;
        std::atomic<bool> operationDone{false};
        plat::CancellationTokenSource delayCancel;
        std::function<void()> action;
        ~Slowness() {
            try {
                delayCancel.Cancel();
            } catch (...) {
                // Only our own delay is registered on it.
            }
        }
    };
    auto result = std::make_shared<State<void>>();
    auto slowness = std::make_shared<Slowness>();
    slowness->result = result;
    slowness->action = std::move(action);
    auto delay = plat::DefaultClock()->Delay(timeout, slowness->delayCancel.Token());
    // Weak, since a continuation kept by the operation would otherwise own the very state that
    // holds it.
    const std::weak_ptr<State<void>> weakOperation = operation.State();
    WhenCompleted(operation, [slowness, weakOperation] {
        // Set before the cancel, which may complete the delay and run its continuation at once;
        // that continuation must already see the operation as done. With a timeout of 5 s, an
        // operation ending after 2 s skips the action, while one ending after 8 s has it run at 5
        // s and still completes the result at 8 s.
        slowness->operationDone = true;
        slowness->delayCancel.Cancel();
        const auto finished = weakOperation.lock();
        if (const auto pending = slowness->result.lock(); pending && finished) {
            CompleteFrom(*pending, plat::Task<void>(finished), false);
        } else if (finished) {
            (void)finished->Exception();
        }
    });
    WhenCompleted(
        delay,
        [weakSlowness = std::weak_ptr<Slowness>(slowness)] {
            const auto slow = weakSlowness.lock();
            if (slow && !slow->operationDone && slow->action) {
                slow->action();
            }
        },
        plat::SyncContext::Current());
    return plat::Task<void>(std::move(result));
}

}  // namespace Brindlewave::Tasks
