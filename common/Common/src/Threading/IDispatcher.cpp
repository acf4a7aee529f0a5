#include "Common/Threading/IDispatcher.h"

#include <exception>
#include <memory>

namespace Brindlewave::Threading {

plat::Task<void> StartWork(AsyncAction work) noexcept {
    if (!work) {
        return plat::CompletedTask();
    }
    try {
        auto callable = std::make_shared<AsyncAction>(std::move(work));
        auto task = (*callable)();
        if (!task.IsValid()) {
            return plat::CompletedTask();
        }
        // Held by the task's own continuation list: released once the task has completed.
        (void)task.State()->TryAddContinuation(
            plat::detail::Continuation{{}, [callable = std::move(callable)] {}, {}});
        return task;
    } catch (...) {
        return plat::FromException(std::current_exception());
    }
}

}  // namespace Brindlewave::Threading
