#include "LinkdeckPwa/WebObjects/EmojiSelectorProvider.h"

#include <plat/Exception.h>
#include <plat/TaskCompletionSource.h>
#include <plat/ui/CoreInputView.h>

#include "LinkdeckPwa/WebObjects/CurrentContext.h"

namespace LinkdeckPwa::WebObjects {

EmojiSelectorProvider::EmojiSelectorProvider() : syncContext_(RequireCurrentContext("EmojiSelectorProvider")) {}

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
