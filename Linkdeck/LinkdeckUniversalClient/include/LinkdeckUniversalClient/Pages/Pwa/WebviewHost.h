#pragma once

// The window's page that shows the web application. It builds the web view host
// (`LinkdeckPwa::Linkdeck`) over the page's web view with the chosen address, puts every
// resource request of the web view through the backend pinning, keeps the web view's
// background in step with high contrast, and hands its layout elements to the drag-and-drop,
// input, exit and theme components while it is started.
//
// Every component is taken from the process's container when it is used and never kept.
// Drop, drag-out and exit handling are wired only while the build has the container features
// (`MediaTab` or `ShareFeed`), read anew at every use; the input listener and the theme
// manager are required. Nothing is caught: a failure reaches the caller.
//
// Threads: made, started and stopped on the UI thread (the web view's). The high-contrast
// change arrives on a pool thread; the colour rule then runs posted to the UI thread.

#include <functional>
#include <memory>
#include <string_view>

#include <plat/Event.h>
#include <plat/SyncContext.h>
#include <plat/jsengine/NativeObjectDictionary.h>
#include <plat/ui/AccessibilitySettings.h>
#include <plat/ui/Grid.h>
#include <plat/ui/Page.h>
#include <plat/webview/IWebView.h>
#include <plat/webview/WebViewElement.h>

#include "LinkdeckPwa/Linkdeck.h"

namespace LinkdeckUniversalClient::Pages::Pwa {

class WebviewHost final : public plat::ui::Page {
public:
    static constexpr std::string_view kLayoutUri = "ms-appx:///Pages/WebviewHost.xaml";
    static constexpr std::string_view kOfflinePagePathKey = "OfflinePagePath";
    static constexpr std::string_view kComingSoonPagePathKey = "ComingSoonPagePath";
    static constexpr std::string_view kHasAppTransparencyKey = "HasAppTransparency";
    static constexpr std::string_view kSystemWindowColorKey = "SystemColorWindowColor";

    // Connection ids of the layout's named elements.
    static constexpr std::int32_t kRootId = 2;
    static constexpr std::int32_t kDropId = 3;
    static constexpr std::int32_t kDragOutId = 4;
    static constexpr std::int32_t kWebViewId = 5;
    static constexpr std::int32_t kBorderId = 6;

    // Makes the layout's web view, on the UI thread. The default is the in-memory web view
    // fetching http and https over the network.
    using WebViewFactory = std::function<std::shared_ptr<plat::webview::IWebView>()>;

    // Builds the page on the UI thread, in this order: the layout; the colour rule, applied
    // at once and on every high-contrast change; the pinning of resource requests; the web
    // view host; with `BackgroundWorker`, a background-script load on every `ArgsLoaded`.
    [[nodiscard]] static std::shared_ptr<WebviewHost> Create(plat::jsengine::NativeObjectDictionary webObjects,
                                                             WebViewFactory makeWebView = {});
    ~WebviewHost() override;

    // The web view host built by Create; never replaced. Its OnWebviewLoaded tells when the
    // web application's page loaded.
    [[nodiscard]] const std::shared_ptr<LinkdeckPwa::Linkdeck>& Linkdeck() const noexcept { return linkdeck_; }

    // Wires the layout elements to their components, then starts the web view host.
    void Start();
    // Stops the web view host, then releases the layout elements.
    void Stop();

    void OnNavigatedTo() override;
    void OnNavigatedFrom() override;
    void Connect(std::int32_t connectionId, const std::shared_ptr<plat::ui::DependencyObject>& target) override;

    [[nodiscard]] const std::shared_ptr<plat::ui::Grid>& RootElement() const noexcept { return root_; }
    [[nodiscard]] const std::shared_ptr<plat::ui::StackPanel>& DropElement() const noexcept { return drop_; }
    [[nodiscard]] const std::shared_ptr<plat::ui::StackPanel>& DragOutElement() const noexcept { return dragOut_; }
    [[nodiscard]] const std::shared_ptr<plat::webview::IWebView>& WebView() const noexcept { return webView_; }
    [[nodiscard]] const std::shared_ptr<plat::ui::Border>& BorderElement() const noexcept { return border_; }

    struct Token;  // only Create makes a page
    WebviewHost(const Token&, plat::jsengine::NativeObjectDictionary webObjects);

private:
    void InitializeComponent(const WebViewFactory& makeWebView);
    void SubscribeColourRule();
    void ApplyColourRule();
    void SubscribePinning();
    void BuildLinkdeck();
    void SubscribeArgsLoaded(const std::shared_ptr<LinkdeckPwa::WebObjects::IInitArgsProvider>& provider);

    plat::jsengine::NativeObjectDictionary webObjects_;
    std::shared_ptr<plat::SyncContext> uiContext_;
    std::shared_ptr<plat::ui::Grid> root_;
    std::shared_ptr<plat::ui::StackPanel> drop_;
    std::shared_ptr<plat::ui::StackPanel> dragOut_;
    std::shared_ptr<plat::webview::IWebView> webView_;
    std::shared_ptr<plat::ui::Border> border_;
    plat::ui::AccessibilitySettings accessibility_;
    plat::EventToken highContrastToken_;
    plat::EventToken resourceRequestedToken_;
    std::weak_ptr<LinkdeckPwa::WebObjects::IInitArgsProvider> argsProvider_;  // to unsubscribe only
    plat::EventToken argsLoadedToken_;
    std::shared_ptr<LinkdeckPwa::Linkdeck> linkdeck_;
};

}  // namespace LinkdeckUniversalClient::Pages::Pwa
