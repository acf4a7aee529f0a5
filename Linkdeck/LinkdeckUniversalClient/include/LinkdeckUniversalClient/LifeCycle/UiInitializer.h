#pragma once

// Brings the window's UI up: shows the loading page over the window, builds the web-object
// dictionary and the page that hosts the web application with it, replaces the loading page
// by that page whenever the web application reports a loaded page, and starts the page.
// Tearing down silences the dictionary's subscribable objects before the page stops, so no
// event reaches a page that is going away.
//
// Threads: Init and TearDown hop to the main dispatcher; everything they keep lives there.

#include <memory>

#include <plat/Event.h>
#include <plat/Task.h>
#include <plat/jsengine/NativeObjectDictionary.h>

#include "LinkdeckUniversalClient/LifeCycle/IUiInitializer.h"
#include "LinkdeckUniversalClient/Pages/Pwa/WebviewHost.h"
#include "LinkdeckUniversalClient/Resources/LoadingPage.h"

namespace LinkdeckUniversalClient::LifeCycle {

class UiInitializer final : public IUiInitializer, public std::enable_shared_from_this<UiInitializer> {
public:
    // `makeWebView` makes the host page's web view (the page's default when empty).
    explicit UiInitializer(Pages::Pwa::WebviewHost::WebViewFactory makeWebView = {});

    // Fails with plat::InvalidOperationException when there is no main dispatcher or the UI is
    // already up; a failure of the container, the dictionary or the page reaches the caller.
    [[nodiscard]] plat::Task<void> Init() override;
    // Does nothing while the UI is not up.
    [[nodiscard]] plat::Task<void> TearDown() override;

    // The page that hosts the web application while the UI is up, else null. UI thread only.
    [[nodiscard]] std::shared_ptr<Pages::Pwa::WebviewHost> Page() const { return _page; }

private:
    void InitOnUiThread();
    void TearDownOnUiThread();

    const Pages::Pwa::WebviewHost::WebViewFactory _makeWebView;
    std::shared_ptr<Resources::LoadingPage> _loadingPage;
    plat::jsengine::NativeObjectDictionary _webObjects;
    std::shared_ptr<Pages::Pwa::WebviewHost> _page;
    plat::EventToken _loadedToken;
};

}  // namespace LinkdeckUniversalClient::LifeCycle
