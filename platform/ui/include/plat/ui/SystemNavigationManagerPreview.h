#pragma once

// The user's attempt to close the app's window, before it closes: handlers may set Handled to
// keep the window open, and take a deferral to decide later.
//
// Threads: CloseRequested is raised on the thread that calls RaiseCloseRequested (the host's
// UI thread); Handled and deferrals are safe from any thread.

#include <atomic>
#include <memory>

#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/appmodel/DeferralGate.h"

namespace plat::ui {

class SystemNavigationCloseRequestedPreviewEventArgs {
public:
    explicit SystemNavigationCloseRequestedPreviewEventArgs(
        std::shared_ptr<appmodel::DeferralGate> gate)
        : gate_(std::move(gate)) {}

    // True keeps the window open.
    [[nodiscard]] bool Handled() const noexcept { return handled_.load(); }
    void SetHandled(bool handled) noexcept { handled_.store(handled); }
    [[nodiscard]] std::shared_ptr<appmodel::Deferral> GetDeferral() { return gate_->Take(); }

private:
    std::shared_ptr<appmodel::DeferralGate> gate_;
    std::atomic<bool> handled_{false};
};

class SystemNavigationManagerPreview {
public:
    using CloseRequestedArgs = std::shared_ptr<SystemNavigationCloseRequestedPreviewEventArgs>;

    // The current view's manager (one window, one view).
    [[nodiscard]] static std::shared_ptr<SystemNavigationManagerPreview> GetForCurrentView();
    // Installs `manager` (null: a fresh one) and returns the one it replaced.
    static std::shared_ptr<SystemNavigationManagerPreview> SetCurrentView(
        std::shared_ptr<SystemNavigationManagerPreview> manager);

    Event<const CloseRequestedArgs&> CloseRequested;

    // Host control: raises CloseRequested on the calling thread; the task completes with
    // Handled once the raise returned and every deferral is complete. A handler's failure
    // ends the raise and reaches the caller.
    [[nodiscard]] Task<bool> RaiseCloseRequested();
};

}  // namespace plat::ui
