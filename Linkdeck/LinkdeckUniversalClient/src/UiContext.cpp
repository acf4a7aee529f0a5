/*
 * Tells whether the current window has a core window and whether it is in the foreground, which
 * also requires it to be visible.
 */
#include "LinkdeckUniversalClient/UiContext.h"

#include "plat/ui/Window.h"

namespace LinkdeckUniversalClient {

bool UiContext::IsWindowOpen() { return plat::ui::Window::Current()->HasCoreWindow(); }

bool UiContext::IsForeground() {
    const auto window = plat::ui::Window::Current();
    return window->HasCoreWindow() && window->Visible();
}

}  // namespace LinkdeckUniversalClient
