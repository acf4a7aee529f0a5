/*
 * Holds one current ApplicationView for the process, with its visible bounds, a consolidation
 * handler and a window reached through it. CoreWindow::GetForCurrentThread goes through the slot,
 * so replacing the view changes which window later callers get. Title bar colours and pointer
 * moves are logged with the number of the calling thread.
 */
#include "plat/ui/ApplicationView.h"

#include <utility>

#include "plat/AtomicSharedPtr.h"
#include "plat/ThreadNumber.h"

namespace plat::ui {
namespace {

// Allocated once and never deleted, so code that still runs during static destruction can use the
// slot.
AtomicSharedPtr<ApplicationView>& Slot() {
    static auto& slot = *new AtomicSharedPtr<ApplicationView>(std::make_shared<ApplicationView>());
    return slot;
}

}  // namespace

std::optional<Color> ApplicationViewTitleBar::Get(TitleBarColor which) const {
    std::lock_guard lock(mutex_);
    return colors_[static_cast<std::size_t>(which)];
}

// The colour and its log entry change under one lock, so the log keeps the order in which the
// values took effect.
void ApplicationViewTitleBar::Set(TitleBarColor which, std::optional<Color> value) {
    std::lock_guard lock(mutex_);
    colors_[static_cast<std::size_t>(which)] = value;
    writes_.push_back({which, value, CurrentThreadNumber()});
}

std::vector<TitleBarWrite> ApplicationViewTitleBar::Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

CoreWindow& CoreWindow::GetForCurrentThread() {
    return ApplicationView::GetForCurrentView()->Window();
}

// Only Shift is tracked; any other key reports None.
CoreVirtualKeyStates CoreWindow::GetKeyState(VirtualKey key) const {
    std::lock_guard lock(mutex_);
    return key == VirtualKey::Shift ? shift_ : CoreVirtualKeyStates::None;
}

CoreCursor CoreWindow::PointerCursor() const {
    std::lock_guard lock(mutex_);
    return cursor_;
}

void CoreWindow::SetPointerCursor(CoreCursor cursor) {
    std::lock_guard lock(mutex_);
    cursor_ = cursor;
}

void CoreWindow::SetShiftState(CoreVirtualKeyStates state) {
    std::lock_guard lock(mutex_);
    shift_ = state;
}

// Clears the key state and the cursor but keeps the recorded pointer moves.
void CoreWindow::Reset() {
    std::lock_guard lock(mutex_);
    shift_ = CoreVirtualKeyStates::None;
    cursor_ = {};
}

void CoreWindow::SetPointerPosition(Point position) {
    std::lock_guard lock(mutex_);
    moves_.push_back({position, CurrentThreadNumber()});
}

std::vector<PointerMove> CoreWindow::PointerMoves() const {
    std::lock_guard lock(mutex_);
    return moves_;
}

Rect ApplicationView::VisibleBounds() const {
    std::lock_guard lock(boundsMutex_);
    return visibleBounds_;
}

void ApplicationView::SetVisibleBounds(Rect bounds) {
    std::lock_guard lock(boundsMutex_);
    visibleBounds_ = bounds;
}

// The handler is copied under the lock and called after its release, so it can use the view's
// other methods without blocking on boundsMutex_. With no handler set, the task yields false.
Task<bool> ApplicationView::TryConsolidateAsync() {
    ConsolidationHandler consolidate;
    {
        std::lock_guard lock(boundsMutex_);
        consolidate = consolidate_;
    }
    return consolidate ? consolidate() : FromResult(false);
}

void ApplicationView::SetConsolidationHandler(ConsolidationHandler handler) {
    std::lock_guard lock(boundsMutex_);
    consolidate_ = std::move(handler);
}

std::shared_ptr<ApplicationView> ApplicationView::GetForCurrentView() { return Slot().load(); }

// Returns the view that was current, so a caller can put it back later. Null installs a fresh
// default view instead of emptying the slot.
std::shared_ptr<ApplicationView> ApplicationView::SetCurrentView(std::shared_ptr<ApplicationView> view) {
    if (!view) {
        view = std::make_shared<ApplicationView>();
    }
    return Slot().exchange(std::move(view));
}

}  // namespace plat::ui
