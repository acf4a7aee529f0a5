/*
 * Starts the work in place when the caller already has the dispatcher's thread, and otherwise
 * passes it to InvokeAsync.
 */
#include "Common/Threading/DispatcherUtils.h"

#include <utility>

namespace Brindlewave::Threading {

plat::Task<void> DispatcherUtils::DispatchSafely(IDispatcher& dispatcher, AsyncAction work) {
    if (!dispatcher.HasThreadAccess()) {
        return dispatcher.InvokeAsync(std::move(work), true);
    }
    return StartWork(std::move(work));
}

}  // namespace Brindlewave::Threading
