#pragma once

// Posting helpers: post with failure logging, post-or-run, and run under a lock on the main
// thread.

#include <memory>
#include <string>
#include <utility>

#include "Common/Tasks/AsyncLock.h"
#include "Common/Threading/IDispatcher.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"

namespace Brindlewave::Threading {

class ThreadUtils {
public:
    ThreadUtils() = delete;

    // Posts `work` through the dispatcher's InvokeAsync, wrapped so that a failure of the work
    // is logged at debug as "failed calling method: <failure>" and goes no further. Returns the
    // dispatcher's completion.
    static plat::Task<void> PostCatchLog(IDispatcher& dispatcher, Action work);

    // Posts `work` (synchronous, or returning plat::Task<void>, which is then awaited on the
    // context) to `context`, with the same failure logging; returns at once. A context that
    // refuses the post is logged the same way.
    template <DispatchableWork F>
    static void PostCatchLog(const std::shared_ptr<plat::SyncContext>& context, F&& work) {
        if constexpr (AsyncActionLike<F>) {
            PostTaskCatchLog(context, AsyncAction(std::forward<F>(work)));
        } else {
            PostActionCatchLog(context, Action(std::forward<F>(work)));
        }
    }

    // With no context, runs `work` at once on the calling thread (its failure reaches the
    // caller); otherwise posts it to `context` (plat::ObjectDisposedException when refused).
    static void PostOrRun(const std::shared_ptr<plat::SyncContext>& context, Action work);

    // Runs `task` under `alock` on the main thread (MainThreadDispatcher, handleError true) and
    // completes when it has run. A failure of it is logged at err under `logTag` with its full
    // text and re-raised only when `shouldThrow`. When the work never runs (the lock wait was
    // canceled, there is no main dispatcher, the post was refused or dropped), completes as
    // canceled: re-raised (plat::TaskCanceledException) only when `shouldThrow`.
    static plat::Task<void> RunSafeTaskOnMainThread(Tasks::AsyncLock alock, AsyncAction task,
                                                    std::string logTag, bool shouldThrow);

private:
    static void PostActionCatchLog(const std::shared_ptr<plat::SyncContext>& context, Action work);
    static void PostTaskCatchLog(const std::shared_ptr<plat::SyncContext>& context,
                                 AsyncAction work);
};

}  // namespace Brindlewave::Threading
