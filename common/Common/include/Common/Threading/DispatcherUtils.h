#pragma once

// Runs work inline when already on the dispatcher's thread, instead of posting to the thread
// one is on and waiting for it.

#include "Common/Threading/IDispatcher.h"

namespace Brindlewave::Threading {

class DispatcherUtils {
public:
    DispatcherUtils() = delete;

    // On the dispatcher's thread: starts `work` at once and returns its own task (which means
    // "finished"). Elsewhere: the dispatcher's InvokeAsync completion, which means "finished"
    // only for a serializing dedicated dispatcher (others complete when the work has started).
    static plat::Task<void> DispatchSafely(IDispatcher& dispatcher, AsyncAction work);
};

}  // namespace Brindlewave::Threading
