#include "Common/Threading/DispatcherUtils.h"

#include <exception>
#include <utility>

namespace Brindlewave::Threading {

plat::Task<void> DispatcherUtils::DispatchSafely(IDispatcher& dispatcher, AsyncAction work) {
    if (!dispatcher.HasThreadAccess()) {
        return dispatcher.InvokeAsync(std::move(work), true);
    }
    if (!work) {
        return plat::CompletedTask();
    }
    try {
        return work();
    } catch (...) {
        return plat::FromException(std::current_exception());
    }
}

}  // namespace Brindlewave::Threading
