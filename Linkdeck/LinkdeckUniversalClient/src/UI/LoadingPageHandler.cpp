/*
 * Puts the loading page into the window and later swaps it for the page that was being loaded.
 * InitPageLoading shows the loading page at once; DismissLoadingPage first lets it set the final
 * title bar colours and then sends the swap through the main dispatcher.
 */
#include "LinkdeckUniversalClient/UI/LoadingPageHandler.h"

#include <plat/Exception.h>

#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"

namespace LinkdeckUniversalClient::UI {

using Brindlewave::UiCommon::Logger;

// Sets the content directly, without the dispatcher, so it has to be called on the window's own
// thread.
std::shared_ptr<Resources::LoadingPageZelvan> LoadingPageHandler::InitPageLoading(
    std::shared_ptr<plat::ui::Window> boundsSource) {
    Logger::LogFunction();
    auto page = Resources::LoadingPageZelvan::Create(std::move(boundsSource));
    plat::ui::Window::Current()->SetContent(page);
    return page;
}

// Leaves the window's content to the caller, unlike InitPageLoading, though Create already gives
// the title bar the loading colours.
std::shared_ptr<Resources::LoadingPageZelvan> LoadingPageHandler::CreateLoadingPage(
    std::shared_ptr<plat::ui::Window> boundsSource) {
    return Resources::LoadingPageZelvan::Create(std::move(boundsSource));
}

void LoadingPageHandler::DismissLoadingPage(const std::shared_ptr<Resources::LoadingPage>& loadingPage,
                                            std::shared_ptr<plat::ui::UIElement> page, bool externalPageNavSuccess) {
    Logger::LogFunction();
    // Both arguments are checked before OnDismissed, so a missing page cannot leave the title bar
    // recoloured with the loading page still up.
    if (!loadingPage) {
        throw plat::ArgumentNullException("loadingPage");
    }
    if (!page) {
        throw plat::ArgumentNullException("page");
    }
    loadingPage->OnDismissed(externalPageNavSuccess);
    // The action owns the page, which therefore stays alive until the swap has run, even if the
    // caller drops its own pointer.
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
        [page = std::move(page)] { plat::ui::Window::Current()->SetContent(page); }, true);
}

}  // namespace LinkdeckUniversalClient::UI
