#pragma once

// Where a private director delivers a core call to its handler. A family's tag names one:
//   UiThreadDelivery     MainThreadDispatcher::InvokeAsync(deferred, true): queued for the
//                        process's main dispatcher, in order, also from that dispatcher's own
//                        thread; a failure goes to its ExceptionOccurredEvent. Before the
//                        process installs a dispatcher it runs at once on the calling thread.
//   SynchronousDelivery  the handler at once, on the core's thread, with the values as the
//                        reverse call made them (families whose handlers hop to their own
//                        dispatcher)
// Post never waits for the delivery.

#include <functional>

namespace Brindlewave::Swig {

struct UiThreadDelivery {
    static constexpr bool kQueues = true;
    static void Post(std::function<void()> deferred);
};

struct SynchronousDelivery {
    static constexpr bool kQueues = false;
    static void Post(std::function<void()> deferred) { deferred(); }
};

}  // namespace Brindlewave::Swig
