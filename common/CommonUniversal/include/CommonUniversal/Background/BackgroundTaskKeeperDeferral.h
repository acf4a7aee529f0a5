#pragma once

// The share of a background task's end that the keeper hands every ReleasingTask subscriber:
// the task's platform deferral completes when every share is completed, or at once when any
// holder disposes it.
//
// Safe from any thread. The complete handler runs exactly once, on the thread whose Complete
// brought the count to zero or whose Dispose came first.

#include <atomic>
#include <cstdint>
#include <functional>

#include "plat/IDisposable.h"

namespace Brindlewave::Background {

class BackgroundTaskKeeperDeferral final : public plat::IDisposable {
public:
    BackgroundTaskKeeperDeferral(std::function<void()> completeHandler, std::int32_t initialRef)
        : _completeHandler(std::move(completeHandler)), rf(initialRef) {}

    // One more share, for a subscriber that hands its share on; needs one more Complete().
    void AddRef() noexcept { rf.fetch_add(1, std::memory_order_relaxed); }

    // Completes one share; the last one runs the handler.
    void Complete() {
        if (rf.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            RunHandlerOnce();
        }
    }

    // Runs the handler now, whatever the count; later Complete() calls do nothing.
    void Dispose() override { RunHandlerOnce(); }

private:
    void RunHandlerOnce() {
        if (ran_.exchange(true, std::memory_order_acq_rel)) {
            return;
        }
        auto handler = std::move(_completeHandler);
        if (handler) {
            handler();
        }
    }

    std::function<void()> _completeHandler;  // touched only by the one caller that runs it
    std::atomic<std::int32_t> rf;
    std::atomic<bool> ran_{false};
};

}  // namespace Brindlewave::Background
