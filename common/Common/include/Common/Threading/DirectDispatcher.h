#pragma once

// Runs work on the caller's thread, at once. The process's main dispatcher until the process
// sets its own.

#include "Common/Threading/IDispatcher.h"

namespace Brindlewave::Threading {

class DirectDispatcher final : public IDispatcher {
public:
    // Always true: every thread is the caller's.
    [[nodiscard]] bool HasThreadAccess() const override { return true; }

protected:
    // Runs the work now; the task is completed, or faulted with what the work threw. Empty
    // work does nothing.
    plat::Task<void> DoInvoke(Action work) override;
    // Starts the work now and lets it run on detached: the returned task is completed when the
    // work has reached its first suspension, and a later failure of the work goes to the
    // unhandled-exception hook.
    plat::Task<void> DoInvokeTask(AsyncAction work) override;
};

}  // namespace Brindlewave::Threading
