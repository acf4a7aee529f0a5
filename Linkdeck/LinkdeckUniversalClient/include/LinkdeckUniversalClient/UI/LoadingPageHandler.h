#pragma once

// Shows the loading page while the web application starts, and replaces it with the page
// that hosts the web view once the web application's first page has loaded.
//
// Threads: InitPageLoading and the factory on the UI thread; DismissLoadingPage from any
// thread (the web view host's event thread in practice): only the content switch needs the
// UI thread, and it is posted there.

#include <memory>

#include <plat/ui/UIElement.h>
#include <plat/ui/Window.h>

#include "LinkdeckUniversalClient/Resources/LoadingPage.h"
#include "LinkdeckUniversalClient/Resources/LoadingPageZelvan.h"

namespace LinkdeckUniversalClient::UI {

class LoadingPageHandler {
public:
    LoadingPageHandler() = delete;

    // Builds the loading page over `boundsSource` (see LoadingPageZelvan), makes it the
    // window's content and returns it.
    [[nodiscard]] static std::shared_ptr<Resources::LoadingPageZelvan> InitPageLoading(
        std::shared_ptr<plat::ui::Window> boundsSource);

    // Builds the loading page and returns it; the window is left as it is.
    [[nodiscard]] static std::shared_ptr<Resources::LoadingPageZelvan> CreateLoadingPage(
        std::shared_ptr<plat::ui::Window> boundsSource);

    // Tells `loadingPage` at once, on the caller's thread, then posts the switch of the
    // window's content to `page` to the main dispatcher without waiting for it. Without a main
    // dispatcher the switch is dropped (the dispatcher logs it); a failed switch goes to the
    // dispatcher's failure event. Throws plat::ArgumentNullException for a null argument,
    // before anything changed.
    static void DismissLoadingPage(const std::shared_ptr<Resources::LoadingPage>& loadingPage,
                                   std::shared_ptr<plat::ui::UIElement> page, bool externalPageNavSuccess);
};

}  // namespace LinkdeckUniversalClient::UI
