/*
 * Hands out a replaceable process-wide dialog service, whose default keeps dialogs in memory.
 * ShowAsync records the dialog and returns a task that stays pending until Answer supplies a
 * result, and only one dialog can be pending at a time. FailNext arranges a single failure for the
 * next ShowAsync.
 */
#include "plat/ui/ContentDialog.h"

#include <utility>

#include "plat/AtomicSharedPtr.h"
#include "plat/Exception.h"

namespace plat::ui {
namespace {

AtomicSharedPtr<IContentDialogService>& Slot() {
    static auto& slot = *new AtomicSharedPtr<IContentDialogService>(
        std::make_shared<InMemoryContentDialogService>());
    return slot;
}

}  // namespace

Task<ContentDialogResult> InMemoryContentDialogService::ShowAsync(ContentDialogSpec dialog) {
    std::lock_guard lock(mutex_);
    // The prepared failure comes first and is used up by one call, even if a dialog is already
    // open. Failed calls are not added to shown_.
    if (failNext_ != 0) {
        const auto hresult = std::exchange(failNext_, 0);
        return FromException<ContentDialogResult>(PlatformException(hresult, "the dialog cannot be shown"));
    }
    if (open_) {
        return FromException<ContentDialogResult>(
            PlatformException(kDialogAlreadyOpen, "only one dialog can be open at a time"));
    }
    shown_.push_back(std::move(dialog));
    open_ = std::make_shared<TaskCompletionSource<ContentDialogResult>>();
    return open_->GetTask();
}

// Takes open_ out under the lock but completes it afterwards, so code resumed by the result can
// show the next dialog at once. Returns false when no dialog is open.
bool InMemoryContentDialogService::Answer(ContentDialogResult result) {
    std::shared_ptr<TaskCompletionSource<ContentDialogResult>> open;
    {
        std::lock_guard lock(mutex_);
        open = std::exchange(open_, nullptr);
    }
    return open && open->TrySetResult(result);
}

void InMemoryContentDialogService::FailNext(std::int32_t hresult) {
    std::lock_guard lock(mutex_);
    // Zero cancels a failure that is still pending.
    failNext_ = hresult;
}

bool InMemoryContentDialogService::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_ != nullptr;
}

std::vector<ContentDialogSpec> InMemoryContentDialogService::Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::shared_ptr<IContentDialogService> ContentDialogs::Current() { return Slot().load(); }

std::shared_ptr<IContentDialogService> ContentDialogs::SetCurrent(
    std::shared_ptr<IContentDialogService> service) {
    if (!service) {
        service = std::make_shared<InMemoryContentDialogService>();
    }
    return Slot().exchange(std::move(service));
}

}  // namespace plat::ui
