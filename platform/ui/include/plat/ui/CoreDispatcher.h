#pragma once

// The window's core dispatcher: the queue of the UI thread, at normal priority.
//
// Stands over any kernel SyncContext with a thread test: the UI EventLoop's context in the
// app, a ManualLoop in tests. Handlers run one at a time on that context, in posting order.

#include <functional>
#include <memory>

#include "plat/SyncContext.h"
#include "plat/Task.h"

namespace plat::ui {

// Only normal priority is served.
enum class CoreDispatcherPriority { Normal = 0 };

using DispatchedHandler = std::function<void()>;

class CoreDispatcher {
public:
    // Throws plat::ArgumentNullException for a null context.
    explicit CoreDispatcher(std::shared_ptr<SyncContext> context);

    // Queues `handler`; never runs it inside the call. The task completes after the handler
    // ran, faulted with its failure if it threw; it fails with plat::ObjectDisposedException
    // when the context refuses the work, and ends canceled when the context drops it unrun. An
    // empty handler completes the task without running anything.
    [[nodiscard]] Task<void> RunAsync(CoreDispatcherPriority priority, DispatchedHandler handler);

    // True on the context's thread.
    [[nodiscard]] bool HasThreadAccess() const;

private:
    std::shared_ptr<SyncContext> _context;
};

}  // namespace plat::ui
