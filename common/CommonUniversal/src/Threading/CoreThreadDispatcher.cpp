/*
 * Forwards work to a UI dispatcher at normal priority, once the constructor has refused a null
 * one.
 */
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"

#include <utility>

#include "plat/Exception.h"

namespace Brindlewave::Threading {

using plat::ui::CoreDispatcherPriority;

CoreThreadDispatcher::CoreThreadDispatcher(std::shared_ptr<plat::ui::CoreDispatcher> dispatcher)
    : _dispatcher(std::move(dispatcher)) {
    if (!_dispatcher) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'dispatcher')");
    }
}

bool CoreThreadDispatcher::HasThreadAccess() const {
    return _dispatcher->HasThreadAccess();
}

plat::Task<void> CoreThreadDispatcher::DoInvoke(Action work) {
    return _dispatcher->RunAsync(CoreDispatcherPriority::Normal, std::move(work));
}

plat::Task<void> CoreThreadDispatcher::DoInvokeTask(AsyncAction work) {
    // The posted lambda returns nothing, so the returned task covers only the start of the work:
    // it can complete while the work is still suspended, and a later failure does not reach it.
    return _dispatcher->RunAsync(CoreDispatcherPriority::Normal,
                                 [work = std::move(work)] { plat::Detach(StartWork(work)); });
}

}  // namespace Brindlewave::Threading
