#pragma once

// Runs work on a chosen thread: the UI thread, a dedicated thread, or the caller's own.
//
// `InvokeAsync(work)` takes either synchronous work (a callable returning void) or
// asynchronous work (a callable returning plat::Task<void>); the callable's result picks the
// form, so a lambda returning a task is never taken for synchronous work that drops it. What
// the returned task means depends on the dispatcher and the form: see each implementation.
// The trailing flag is accepted for the callers that pass it and read by no dispatcher.

#include <functional>
#include <type_traits>
#include <utility>

#include "plat/Task.h"

namespace Brindlewave::Threading {

using Action = std::function<void()>;
using AsyncAction = std::function<plat::Task<void>()>;

// Work as a dispatcher calls it: a stored copy, called as an lvalue with no arguments.
template <typename F>
using StoredWork = std::decay_t<F>&;

// Synchronous work: returns nothing.
template <typename F>
concept SyncActionLike =
    std::is_invocable_v<StoredWork<F>> && std::is_void_v<std::invoke_result_t<StoredWork<F>>>;

// Asynchronous work: returns the task of its completion.
template <typename F>
concept AsyncActionLike = std::is_invocable_v<StoredWork<F>> &&
    std::is_same_v<std::invoke_result_t<StoredWork<F>>, plat::Task<void>>;

// Starts `work` on the calling thread and returns its task; a faulted task when calling it
// threw (so a plain callable returning a task fails like a coroutine would); a completed task
// for empty work. The callable is kept until its task completes: a coroutine lambda's captures
// live in the callable, not in the coroutine's frame.
[[nodiscard]] plat::Task<void> StartWork(AsyncAction work) noexcept;

// Either form.
template <typename F>
concept DispatchableWork = SyncActionLike<F> || AsyncActionLike<F>;

class IDispatcher {
public:
    IDispatcher() = default;
    IDispatcher(const IDispatcher&) = delete;
    IDispatcher& operator=(const IDispatcher&) = delete;
    virtual ~IDispatcher() = default;

    template <DispatchableWork F>
    plat::Task<void> InvokeAsync(F&& work, [[maybe_unused]] bool flag = true) {
        if constexpr (AsyncActionLike<F>) {
            return DoInvokeTask(AsyncAction(std::forward<F>(work)));
        } else {
            return DoInvoke(Action(std::forward<F>(work)));
        }
    }

    // True when the calling thread is the dispatcher's thread.
    [[nodiscard]] virtual bool HasThreadAccess() const = 0;

protected:
    virtual plat::Task<void> DoInvoke(Action work) = 0;
    virtual plat::Task<void> DoInvokeTask(AsyncAction work) = 0;
};

}  // namespace Brindlewave::Threading
