/*
 * Moves work onto a dispatcher, a synchronization context or the main thread, and decides where
 * its failures go. The CatchLog variants end failures in a log line. RunSafeTaskOnMainThread
 * instead runs its task under an AsyncLock and reports back through a MainThreadCompletion, which
 * travels with the posted work and settles the task the caller awaits.
 */
#include "Common/Threading/ThreadUtils.h"

#include <exception>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::Threading {
namespace {

using Errors::ExceptionUtils;
using UiCommon::level_enum;
using UiCommon::Logger;

void LogFailedCall(const std::exception_ptr& failure) {
    Logger::Log("failed calling method: " + ExceptionUtils::ToStringNoStack(failure),
                "PostCatchLog");
}

[[nodiscard]] Action CatchLog(Action work) {
    // Empty work becomes a callable that does nothing.
    return [work = std::move(work)] {
        try {
            if (work) {
                work();
            }
        } catch (...) {
            LogFailedCall(std::current_exception());
        }
    };
}

// Taking the work by value gives the coroutine its own copy, which outlives the posted callable
// that started it.
plat::FireAndForget RunCatchLog(AsyncAction work) {
    try {
        if (work) {
            co_await work();
        }
    } catch (...) {
        LogFailedCall(std::current_exception());
    }
}

// The completion of RunSafeTaskOnMainThread, owned by the work posted to the main thread:
// when that work ends, or is destroyed unrun, without having completed it, it ends canceled.
class MainThreadCompletion {
public:
    MainThreadCompletion() = default;
    MainThreadCompletion(const MainThreadCompletion&) = delete;
    MainThreadCompletion& operator=(const MainThreadCompletion&) = delete;
    // Has no effect once Complete or Fail has settled the task, since the first outcome stays.
    ~MainThreadCompletion() { (void)_completion.TrySetCanceled(); }

    [[nodiscard]] plat::Task<void> GetTask() const { return _completion.GetTask(); }
    void Complete() const { (void)_completion.TrySetResult(); }
    void Fail(std::exception_ptr failure) const {
        (void)_completion.TrySetException(std::move(failure));
    }

private:
    plat::TaskCompletionSource<void> _completion;
};

plat::Task<void> RunAndComplete(AsyncAction task, std::shared_ptr<MainThreadCompletion> done) {
    // If the task fails, Complete is skipped and the exception travels through the lock call to
    // RunLockedOnMainThread, which calls Fail.
    co_await task();
    done->Complete();
}

plat::Task<void> RunLockedOnMainThread(Tasks::AsyncLock alock, AsyncAction task, std::string logTag,
                                       std::shared_ptr<MainThreadCompletion> done) {
    std::exception_ptr failure;
    try {
        const auto locked = [task, done] {
            return RunAndComplete(task, done);
        };
        co_await alock.InvokeTaskLocked(locked, "RunSafeTaskOnMainThread");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Logger::LogWithTag(level_enum::err, logTag, ExceptionUtils::FullText(failure),
                           "RunSafeTaskOnMainThread");
        // Should the failure come after Complete has run, it is still logged above, but the caller
        // keeps the successful outcome.
        done->Fail(failure);
    }
}

}  // namespace

plat::Task<void> ThreadUtils::PostCatchLog(IDispatcher& dispatcher, Action work) {
    // The wrapper swallows what the work throws, so the returned task does not carry the work's
    // own failure.
    return dispatcher.InvokeAsync(CatchLog(std::move(work)));
}

void ThreadUtils::PostActionCatchLog(const std::shared_ptr<plat::SyncContext>& context,
                                     Action work) {
    try {
        context->Post(CatchLog(std::move(work)));
    } catch (...) {
        LogFailedCall(std::current_exception());
    }
}

void ThreadUtils::PostTaskCatchLog(const std::shared_ptr<plat::SyncContext>& context,
                                   AsyncAction work) {
    try {
        context->Post([work = std::move(work)] { RunCatchLog(work); });
    } catch (...) {
        LogFailedCall(std::current_exception());
    }
}

void ThreadUtils::PostOrRun(const std::shared_ptr<plat::SyncContext>& context, Action work) {
    // Without a context the work runs before this returns, and whatever it throws reaches the
    // caller; no catching wrapper is added on either path.
    if (!context) {
        work();
        return;
    }
    context->Post(std::move(work));
}

plat::Task<void> ThreadUtils::RunSafeTaskOnMainThread(Tasks::AsyncLock alock, AsyncAction task,
                                                      std::string logTag, bool shouldThrow) {
    plat::Task<void> completion;
    {
        // The inner block matters: it ends before the await, so this coroutine gives up its own
        // hold on the completion. If the work is then dropped unrun, the last owner goes and the
        // awaited task ends canceled. A reference kept here would leave the caller waiting
        // forever.
        auto done = std::make_shared<MainThreadCompletion>();
        completion = done->GetTask();
        const auto onMainThread = [alock, task = std::move(task), logTag = std::move(logTag),
                                   done = std::move(done)] {
            return RunLockedOnMainThread(alock, task, logTag, done);
        };
        MainThreadDispatcher::InvokeAsync(onMainThread, true);
    }
    try {
        co_await completion;
    } catch (...) {
        // With shouldThrow false, a failure and a cancellation both look like a normal end to the
        // caller; a failure of the locked task has been logged by then.
        if (shouldThrow) {
            throw;
        }
    }
}

}  // namespace Brindlewave::Threading
