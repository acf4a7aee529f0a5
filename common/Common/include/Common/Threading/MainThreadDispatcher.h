#pragma once

// The process-wide entry point for work that must run on "the main thread" of the process:
// the UI thread in the window process, a dedicated dispatcher in the background host.
//
// `InvokeAsync(work, handleError)` is fire and forget: the caller gets no completion and never
// sees a failure. A failure of the work becomes `ExceptionOccurredEvent` (handleError true;
// nothing at all when the event has no handlers) or one warning line "InvokeAsync() Exception
// caught: <message>" (handleError false). A caller that must wait for the work uses the
// dispatcher's own InvokeAsync, DispatcherUtils::DispatchSafely, or a completion it sets
// inside the work.
//
// Threads: callable from any thread. `Dispatcher` is read once per call, without a lock, and
// may be replaced at any time (a call racing with the swap may still use the previous one).

#include <memory>
#include <utility>

#include "Common/Threading/IDispatcher.h"
#include "plat/Event.h"
#include "plat/UnhandledExceptionEventArgs.h"

namespace Brindlewave::Threading {

class MainThreadDispatcher {
public:
    MainThreadDispatcher() = delete;

    // The current main dispatcher: initially a DirectDispatcher (work runs inline on the
    // caller), until the process sets its own. May be null once set so.
    [[nodiscard]] static std::shared_ptr<IDispatcher> Dispatcher();
    static void SetDispatcher(std::shared_ptr<IDispatcher> dispatcher);

    // Raised on the thread that ran the failing work, with the failure and the terminating
    // flag set. A handler's own failure escapes the work, to the unhandled-exception hook.
    [[nodiscard]] static plat::Event<const plat::UnhandledExceptionEventArgs&>&
    ExceptionOccurredEvent();

    // Posts `work` (synchronous, or returning plat::Task<void>) to the main dispatcher through
    // its InvokeAsync; see the header comment for failures. With no dispatcher, logs at warning
    // "Ignoring action, dispatcher is null" and drops the work. A post the dispatcher refuses
    // is not a failure of the work: it is logged as "Exception caught: <message>" at warning
    // and dropped.
    template <DispatchableWork F>
    static void InvokeAsync(F&& work, bool handleError) {
        if constexpr (AsyncActionLike<F>) {
            Post(AsyncAction(std::forward<F>(work)), handleError);
        } else {
            Post(AsAsync(Action(std::forward<F>(work))), handleError);
        }
    }

private:
    [[nodiscard]] static AsyncAction AsAsync(Action work);
    static void Post(AsyncAction work, bool handleError);
};

}  // namespace Brindlewave::Threading
