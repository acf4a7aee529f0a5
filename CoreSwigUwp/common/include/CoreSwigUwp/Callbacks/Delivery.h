#pragma once

// Where a private director delivers a core call to its handler. A family's tag names one:
//   UiThreadDelivery     queued for the process's main dispatcher (MainThreadDispatcher,
//                        failures to its ExceptionOccurredEvent); runs at once on the calling
//                        thread while the process has not installed a dispatcher
//   SynchronousDelivery  at once, on the core's thread (families whose handlers hop to their
//                        own dispatcher)
// Post never waits for the delivery and never throws into the core's call.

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
