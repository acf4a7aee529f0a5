#include "LinkdeckPwa/WebObjects/EnergySaverListener.h"

#include "LinkdeckPwa/WebObjects/CurrentContext.h"

namespace LinkdeckPwa::WebObjects {

using plat::appmodel::EnergySaverStatus;

EnergySaverListener::EnergySaverListener() : manager_(plat::appmodel::PowerManager::Current()) {
    registration_ = manager_->EnergySaverStatusChanged().Add(
        [weak = std::weak_ptr<State>(state_), manager = std::weak_ptr<plat::appmodel::IPowerManager>(manager_)] {
            const auto state = weak.lock();
            const auto context = state ? state->syncContext.load() : nullptr;
            if (!context) {
                return;
            }
            (void)context->TryPost([weak, manager] {
                const auto current = weak.lock();
                const auto power = manager.lock();
                if (current && power && current->changed.HasHandlers()) {
                    current->changed.Raise(power->Status() == EnergySaverStatus::On);
                }
            });
        });
    try {
        state_->syncContext.store(RequireCurrentContext("EnergySaverListener"));
    } catch (...) {
        manager_->EnergySaverStatusChanged().Remove(registration_);
        throw;
    }
}

EnergySaverListener::~EnergySaverListener() {
    manager_->EnergySaverStatusChanged().Remove(registration_);
}

bool EnergySaverListener::IsEnergySaverEnabled() const {
    return manager_->Status() == EnergySaverStatus::On;
}

}  // namespace LinkdeckPwa::WebObjects
