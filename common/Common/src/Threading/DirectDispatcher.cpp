/*
 * Runs work inline on the calling thread and hands back a finished task.
 */
#include "Common/Threading/DirectDispatcher.h"

#include <exception>

namespace Brindlewave::Threading {

plat::Task<void> DirectDispatcher::DoInvoke(Action work) {
    if (!work) {
        return plat::CompletedTask();
    }
    try {
        work();
    } catch (...) {
        return plat::FromException(std::current_exception());
    }
    return plat::CompletedTask();
}

plat::Task<void> DirectDispatcher::DoInvokeTask(AsyncAction work) {
    // The returned task tells nothing of how the work ends; its own task goes to Detach.
    plat::Detach(StartWork(std::move(work)));
    return plat::CompletedTask();
}

}  // namespace Brindlewave::Threading
