#include "LinkdeckUniversalClient/LifeCycle/UiInitializer.h"

#include <optional>
#include <utility>

#include <plat/Exception.h>
#include <plat/ui/Window.h>

#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckSession/IWebObjectProvider.h"
#include "LinkdeckSession/WebObjects/SessionTeardownHelper.h"
#include "LinkdeckUniversalClient/UI/LoadingPageHandler.h"

namespace LinkdeckUniversalClient::LifeCycle {

using Brindlewave::Threading::Action;
using Brindlewave::Threading::MainThreadDispatcher;
using Brindlewave::UiCommon::Logger;

namespace {

// Runs `work` on the main dispatcher: at once when already there, else posted and awaited.
plat::Task<void> RunOnMainThread(Action work) {
    const auto dispatcher = MainThreadDispatcher::Dispatcher();
    if (!dispatcher) {
        throw plat::InvalidOperationException("There is no main dispatcher to run the UI on.");
    }
    if (dispatcher->HasThreadAccess()) {
        work();
        co_return;
    }
    co_await dispatcher->InvokeAsync(std::move(work));
}

}  // namespace

UiInitializer::UiInitializer(Pages::Pwa::WebviewHost::WebViewFactory makeWebView)
    : _makeWebView(std::move(makeWebView)) {}

plat::Task<void> UiInitializer::Init() {
    Action work = [self = shared_from_this()] { self->InitOnUiThread(); };
    return RunOnMainThread(std::move(work));
}

plat::Task<void> UiInitializer::TearDown() {
    Action work = [self = shared_from_this()] { self->TearDownOnUiThread(); };
    return RunOnMainThread(std::move(work));
}

void UiInitializer::InitOnUiThread() {
    Logger::LogFunction("Init");
    if (_page) {
        throw plat::InvalidOperationException("The UI is already up.");
    }
    auto loadingPage = UI::LoadingPageHandler::InitPageLoading(plat::ui::Window::Current());
    auto webObjects = Brindlewave::DI::ClassContainer::Resolve<LinkdeckSession::IWebObjectProvider>()->Provide();
    auto page = Pages::Pwa::WebviewHost::Create(webObjects, _makeWebView);
    // The page owns the web view host that raises this: hold the page weakly. A load that
    // is not the web application's own page (the offline page) counts as not successful.
    const auto loadedToken = page->Linkdeck()->add_OnWebviewLoaded(
        [loadingPage, weakPage = std::weak_ptr(page)](std::optional<bool> externalPageNavSuccess) {
            if (const auto shown = weakPage.lock()) {
                UI::LoadingPageHandler::DismissLoadingPage(loadingPage, shown, externalPageNavSuccess.value_or(false));
            }
        });
    // Kept only once started: a page that failed to start goes with this call, and Init may
    // be tried again.
    page->Start();
    _loadedToken = loadedToken;
    _loadingPage = std::move(loadingPage);
    _webObjects = std::move(webObjects);
    _page = std::move(page);
}

void UiInitializer::TearDownOnUiThread() {
    Logger::LogFunction("TearDown");
    if (!_page) {
        return;
    }
    LinkdeckSession::WebObjects::SessionTeardownHelper::SetSubscribables(_webObjects, false);
    _page->Linkdeck()->remove_OnWebviewLoaded(_loadedToken);
    const auto page = std::exchange(_page, nullptr);
    const auto loadingPage = std::exchange(_loadingPage, nullptr);
    _webObjects = {};
    page->Stop();
    // The window outlives the UI: left showing the page, it would keep the page's web view,
    // its document and every web object the document holds alive after the session ends.
    const auto window = plat::ui::Window::Current();
    const auto shown = window->Content();
    if (shown && (shown == page || (loadingPage && std::dynamic_pointer_cast<Resources::LoadingPage>(shown) == loadingPage))) {
        window->SetContent(nullptr);
    }
}

}  // namespace LinkdeckUniversalClient::LifeCycle
