/*
 * Runs handlers on a SyncContext and reports each outcome through a task, which carries the
 * handler's success or exception, or a disposed error if the context refuses the work.
 */
#include "plat/ui/CoreDispatcher.h"

#include <exception>
#include <utility>

#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

namespace plat::ui {

CoreDispatcher::CoreDispatcher(std::shared_ptr<SyncContext> context)
    : _context(std::move(context)) {
    if (!_context) {
        throw ArgumentNullException("Value cannot be null. (Parameter 'context')");
    }
}

// The priority is ignored, so the order is whatever the context gives. An empty handler completes
// successfully.
Task<void> CoreDispatcher::RunAsync([[maybe_unused]] CoreDispatcherPriority priority,
                                    DispatchedHandler handler) {
    // Dropped unrun, the work takes its completion source with it: the task ends canceled.
    TaskCompletionSource<void> ran;
    auto task = ran.GetTask();
    // The copy of ran in the lambda shares its state with the local one, so finishing it there
    // completes the task returned below.
    const bool accepted = _context->TryPost([ran, handler = std::move(handler)] {
        try {
            if (handler) {
                handler();
            }
        } catch (...) {
            (void)ran.TrySetException(std::current_exception());
            return;
        }
        (void)ran.TrySetResult();
    });
    if (!accepted) {
        return FromException(
            ObjectDisposedException("The dispatcher has shut down and accepts no more work."));
    }
    return task;
}

bool CoreDispatcher::HasThreadAccess() const {
    return _context->HasThreadAccess();
}

}  // namespace plat::ui
