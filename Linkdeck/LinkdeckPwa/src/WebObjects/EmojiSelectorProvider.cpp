#include "LinkdeckPwa/WebObjects/EmojiSelectorProvider.h"

#include <plat/Exception.h>
#include <plat/TaskCompletionSource.h>
#include <plat/ui/CoreInputView.h>

namespace LinkdeckPwa::WebObjects {

EmojiSelectorProvider::EmojiSelectorProvider() : syncContext_(plat::SyncContext::Current()) {
    if (!syncContext_) {
        throw plat::InvalidOperationException("EmojiSelectorProvider must be created on a thread with a SyncContext.");
    }
}

plat::Task<bool> EmojiSelectorProvider::ShowEmojiSelector() {
    plat::TaskCompletionSource<bool> shown;
    syncContext_->Post([shown] {
        try {
            shown.TrySetResult(
                plat::ui::CoreInputView::GetForCurrentView()->TryShow(plat::ui::CoreInputViewKind::Emoji));
        } catch (...) {
            shown.TrySetException(std::current_exception());
        }
    });
    return shown.GetTask();
}

}  // namespace LinkdeckPwa::WebObjects
