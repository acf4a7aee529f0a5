#pragma once

// A dispatcher over a window's core dispatcher: work runs on the UI thread, one item at a
// time, in the order of the core dispatcher's normal-priority queue.

#include <memory>

#include "Common/Threading/IDispatcher.h"
#include "plat/ui/CoreDispatcher.h"

namespace Brindlewave::Threading {

class CoreThreadDispatcher final : public IDispatcher {
public:
    // Throws plat::ArgumentNullException for a null core dispatcher.
    explicit CoreThreadDispatcher(std::shared_ptr<plat::ui::CoreDispatcher> dispatcher);

    [[nodiscard]] bool HasThreadAccess() const override;

protected:
    // Completes after the work ran on the UI thread, faulted with its failure if it threw;
    // plat::ObjectDisposedException when the UI queue has shut down.
    plat::Task<void> DoInvoke(Action work) override;
    // Completes once the work has been started on the UI thread and reached its first
    // suspension; the work runs on detached, and a later failure of it goes to the
    // unhandled-exception hook.
    plat::Task<void> DoInvokeTask(AsyncAction work) override;

private:
    std::shared_ptr<plat::ui::CoreDispatcher> _dispatcher;
};

}  // namespace Brindlewave::Threading
