/*
 * Holds the current input view in a process-wide slot, which starts with a LinuxCoreInputView. The
 * in-memory view shows nothing: TryShow logs the kind and the calling thread, then returns the
 * stored answer.
 */
#include "plat/ui/CoreInputView.h"

#include "plat/AtomicSharedPtr.h"
#include "plat/ThreadNumber.h"

namespace plat::ui {
namespace {
AtomicSharedPtr<ICoreInputView>& Slot() {
    static AtomicSharedPtr<ICoreInputView> slot(std::make_shared<LinuxCoreInputView>());
    return slot;
}
}  // namespace

bool InMemoryCoreInputView::TryShow(CoreInputViewKind kind) {
    std::lock_guard lock(mutex_);
    // The request is logged even when the answer is false.
    requests_.push_back({kind, CurrentThreadNumber()});
    return answer_;
}

void InMemoryCoreInputView::SetAnswer(bool answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

std::vector<InMemoryCoreInputView::Request> InMemoryCoreInputView::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::shared_ptr<ICoreInputView> CoreInputView::GetForCurrentView() { return Slot().load(); }

// Null puts a new LinuxCoreInputView in place. The previous view is returned so that it can be
// restored.
std::shared_ptr<ICoreInputView> CoreInputView::SetForCurrentView(std::shared_ptr<ICoreInputView> view) {
    if (!view) {
        view = std::make_shared<LinuxCoreInputView>();
    }
    return Slot().exchange(std::move(view));
}

}  // namespace plat::ui
