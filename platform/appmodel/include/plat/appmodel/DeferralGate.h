#pragma once

// The deferrals of one raised platform event (a suspension, a close request): the event is
// done once its raise has returned and every deferral taken during it is complete.
//
// Threads: every member is safe from any thread. Done() completes on the thread that closed
// the gate last (the raiser's or the last deferral's), never under the gate's mutex.

#include <cstddef>
#include <memory>
#include <mutex>

#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/BackgroundTaskInstance.h"

namespace plat::appmodel {

// The one deferral type of the platform's events: Complete() once, from any thread.
using Deferral = BackgroundTaskDeferral;

class DeferralGate final : public std::enable_shared_from_this<DeferralGate> {
public:
    [[nodiscard]] static std::shared_ptr<DeferralGate> Create();

    // A new deferral; the gate stays open until it completes. A deferral dropped uncompleted
    // keeps the gate open for ever, as the platform's would.
    [[nodiscard]] std::shared_ptr<Deferral> Take();
    // The raise has returned: no more deferrals are expected from it. Later calls do nothing.
    void RaiseReturned();
    [[nodiscard]] Task<void> Done() const { return done_.GetTask(); }
    [[nodiscard]] std::size_t PendingDeferrals() const;

    DeferralGate() = default;  // use Create(): deferrals hold the gate

private:
    void Release();

    mutable std::mutex mutex_;
    std::size_t pending_ = 1;  // the raise itself
    bool raised_ = false;
    TaskCompletionSource<void> done_;
};

}  // namespace plat::appmodel
