#pragma once

// Tells the page whether the battery saver is on. Built on the UI thread: the platform's
// change, which arrives on a platform thread, is handed to the context current at
// construction, and EnergySaverChanged is raised there (whatever IsInvocable-like switch
// other objects have, this one has none). The status is read only when the page listens. The
// platform registration ends with the object.

#include <functional>
#include <memory>

#include <plat/AtomicSharedPtr.h>
#include <plat/Event.h>
#include <plat/SyncContext.h>
#include <plat/appmodel/PowerManager.h>

namespace LinkdeckPwa::WebObjects {

using EnergySaverChangedDelegate = std::function<void(bool saverOn)>;

class EnergySaverListener final {
public:
    // Throws plat::InvalidOperationException without a current SyncContext.
    EnergySaverListener();
    ~EnergySaverListener();
    EnergySaverListener(const EnergySaverListener&) = delete;
    EnergySaverListener& operator=(const EnergySaverListener&) = delete;

    [[nodiscard]] bool IsEnergySaverEnabled() const;

    plat::EventToken add_EnergySaverChanged(EnergySaverChangedDelegate handler) {
        return state_->changed.Add(std::move(handler));
    }
    void remove_EnergySaverChanged(plat::EventToken token) { state_->changed.Remove(token); }

private:
    // What the platform handler reaches; it holds this weakly.
    struct State {
        plat::Event<bool> changed;
        // Written after the platform subscription is made, while a change may already arrive.
        plat::AtomicSharedPtr<plat::SyncContext> syncContext;
    };

    const std::shared_ptr<plat::appmodel::IPowerManager> manager_;
    const std::shared_ptr<State> state_ = std::make_shared<State>();
    plat::EventToken registration_;
};

}  // namespace LinkdeckPwa::WebObjects
