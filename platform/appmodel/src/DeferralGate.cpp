/*
 * Counts outstanding deferrals under a mutex and completes done_ when Release brings the count to
 * zero, whether that last release comes from a Deferral or from RaiseReturned, which counts once
 * however often it is called.
 */
#include "plat/appmodel/DeferralGate.h"

namespace plat::appmodel {

std::shared_ptr<DeferralGate> DeferralGate::Create() { return std::make_shared<DeferralGate>(); }

std::shared_ptr<Deferral> DeferralGate::Take() {
    {
        std::lock_guard lock(mutex_);
        ++pending_;
    }
    // The callback owns the gate, so the gate lives as long as a deferral can still release it.
    return std::make_shared<Deferral>([gate = shared_from_this()] { gate->Release(); });
}

void DeferralGate::RaiseReturned() {
    {
        std::lock_guard lock(mutex_);
        if (raised_) {
            return;
        }
        raised_ = true;
    }
    Release();
}

std::size_t DeferralGate::PendingDeferrals() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

void DeferralGate::Release() {
    bool last = false;
    {
        std::lock_guard lock(mutex_);
        if (pending_ > 0) {
            last = --pending_ == 0;
        }
    }
    // Completed outside the lock, so a continuation may call back into the gate.
    if (last) {
        (void)done_.TrySetResult();
    }
}

}  // namespace plat::appmodel
