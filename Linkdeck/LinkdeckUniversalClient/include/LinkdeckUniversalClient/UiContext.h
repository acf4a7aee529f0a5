#pragma once

// The window process's answer to "is the window open, and in front?", read from the app's
// window as the application host keeps it.
//
// Threads: any.

#include "LinkdeckSession/UI/IUiContext.h"

namespace LinkdeckUniversalClient {

class UiContext final : public LinkdeckSession::UI::IUiContext {
public:
    // The window has its core window.
    [[nodiscard]] bool IsWindowOpen() override;
    // Open and in front of the user.
    [[nodiscard]] bool IsForeground() override;
};

}  // namespace LinkdeckUniversalClient
