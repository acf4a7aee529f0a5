#pragma once

// Opens the system's emoji panel for the page. Built on the UI thread; the panel is asked for
// there.

#include <memory>

#include <plat/SyncContext.h>
#include <plat/Task.h>

namespace LinkdeckPwa::WebObjects {

class EmojiSelectorProvider final {
public:
    // Throws plat::InvalidOperationException without a current SyncContext.
    EmojiSelectorProvider();

    // Whether the panel was shown.
    [[nodiscard]] plat::Task<bool> ShowEmojiSelector();

private:
    const std::shared_ptr<plat::SyncContext> syncContext_;
};

}  // namespace LinkdeckPwa::WebObjects
