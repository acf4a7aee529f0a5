/*
 * Raises a close request and reports, through a task, whether it ended up marked as handled. The
 * current manager sits in a replaceable process-wide slot.
 */
#include "plat/ui/SystemNavigationManagerPreview.h"

#include <utility>

#include "plat/AtomicSharedPtr.h"

namespace plat::ui {
namespace {

AtomicSharedPtr<SystemNavigationManagerPreview>& Slot() {
    static auto& slot = *new AtomicSharedPtr<SystemNavigationManagerPreview>(
        std::make_shared<SystemNavigationManagerPreview>());
    return slot;
}

}  // namespace

std::shared_ptr<SystemNavigationManagerPreview> SystemNavigationManagerPreview::GetForCurrentView() {
    return Slot().load();
}

std::shared_ptr<SystemNavigationManagerPreview> SystemNavigationManagerPreview::SetCurrentView(
    std::shared_ptr<SystemNavigationManagerPreview> manager) {
    if (!manager) {
        manager = std::make_shared<SystemNavigationManagerPreview>();
    }
    return Slot().exchange(std::move(manager));
}

Task<bool> SystemNavigationManagerPreview::RaiseCloseRequested() {
    const auto gate = appmodel::DeferralGate::Create();
    const auto args = std::make_shared<SystemNavigationCloseRequestedPreviewEventArgs>(gate);
    CloseRequested.Raise(args);
    gate->RaiseReturned();
    // Handled() is read only after this wait, so an answer given while the gate is still open
    // counts. From here on the coroutine uses its own locals, not the manager.
    co_await gate->Done().ConfigureAwait(false);
    co_return args->Handled();
}

}  // namespace plat::ui
