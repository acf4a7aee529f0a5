/*
 * Hosts the web application in a page: builds the element tree around a web view, creates the
 * Linkdeck object that works on that view, and lends the elements to shared container components
 * from Start until Stop. Create fixes the order of setup, with the layout first because the later
 * steps use the web view it stores. The colour and ArgsLoaded subscriptions refer to the page
 * weakly, and the destructor removes them together with the resource request handler.
 */
#include "LinkdeckUniversalClient/Pages/Pwa/WebviewHost.h"

#include <exception>
#include <string>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckPwa/WebObjects/App/AppExitHandler.h"
#include "LinkdeckPwa/WebObjects/App/AppThemeManager.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerDragOutHandler.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerDropHandler.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerInputListener.h"
#include "LinkdeckSession/Backend/CertificatePinningHandler.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/JavascriptEngine/ScriptLoading.h"
#include "LinkdeckSession/Resources.h"
#include "LinkdeckUniversalClient/Utils/UrlUtils.h"
#include "plat/Exception.h"
#include "plat/Task.h"
#include "plat/net/HttpBaseProtocolFilter.h"
#include "plat/net/HttpClient.h"
#include "plat/ioc/Exceptions.h"
#include "plat/ui/ColorHelper.h"
#include "plat/ui/Theme.h"
#include "plat/webview/HttpDocumentSource.h"
#include "plat/webview/InMemoryWebView.h"

namespace LinkdeckUniversalClient::Pages::Pwa {

namespace {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using LinkdeckPwa::Feature;
using LinkdeckPwa::WebObjects::IInitArgsProvider;
using LinkdeckPwa::WebObjects::App::AppExitHandler;
using LinkdeckPwa::WebObjects::App::AppThemeManager;
using LinkdeckPwa::WebObjects::Container::ContainerDragOutHandler;
using LinkdeckPwa::WebObjects::Container::ContainerDropHandler;
using LinkdeckPwa::WebObjects::Container::ContainerInputListener;
using LinkdeckSession::ResourcesFixed;
using LinkdeckSession::Configuration::BuildConfig;

// For components the page cannot do without: a missing registration reaches the caller as an
// exception, where Optional turns that one case into null.
template <typename T>
[[nodiscard]] std::shared_ptr<T> Required() {
    return Brindlewave::DI::ClassContainer::Resolve<T>();
}

// An optional component: none when the container has no registration for it. Any other
// failure of the container or of the component's construction goes to the caller.
template <typename T>
[[nodiscard]] std::shared_ptr<T> Optional() {
    try {
        return Brindlewave::DI::ClassContainer::Resolve<T>();
    } catch (const plat::ioc::ComponentNotFoundException&) {
        return nullptr;
    }
}

// Drop, drag-out and exit handling belong to builds with the media tab or the share feed.
[[nodiscard]] bool HasContainerFeatures() {
    const auto config = BuildConfig::Instance();
    return config->HasFeature(Feature::MediaTab) || config->HasFeature(Feature::ShareFeed);
}

// Runs `use` with the component when the build has the container features and the container
// has the component; both are asked anew on every call.
template <typename T, typename Use>
void WithFeatureComponent(Use&& use) {
    // Tested before the lookup, so a build without the features never asks the container for the
    // component.
    if (!HasContainerFeatures()) {
        return;
    }
    if (const auto component = Optional<T>()) {
        use(*component);
    }
}

// The fallback for a caller of Create that passes an empty factory. The view gets its HTTP
// documents through a client built on its own protocol filter.
[[nodiscard]] std::shared_ptr<plat::webview::IWebView> MakeDefaultWebView() {
    plat::webview::InMemoryWebViewSettings settings;
    settings.HttpSource = std::make_shared<plat::webview::HttpDocumentSource>(
        std::make_shared<plat::net::HttpClient>(plat::net::HttpBaseProtocolFilter::Create()));
    return plat::webview::InMemoryWebView::Create(std::move(settings));
}

// Starts the background script's load and lets it run on; a failure is logged, never thrown
// into the provider that raised ArgsLoaded.
plat::FireAndForget LoadBackgroundScript(std::shared_ptr<LinkdeckSession::JavascriptEngine::IJsEngineScriptLoader> loader) {
    // Nothing awaits this coroutine, so there is no caller to receive an exception. A throw from
    // Load itself and a failure of the awaited load both end in the handler below.
    try {
        auto load = loader->Load();
        loader.reset();  // never kept while the load runs
        (void)co_await load.ConfigureAwait(false);
    } catch (...) {
        Logger::Log(level_enum::err,
                    "Loading the background script failed: " +
                        Brindlewave::Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "ArgsLoaded");
    }
}

}  // namespace

// Complete only in this file, so no other source file can make one. The constructor has to be
// reachable for make_shared, and the token keeps its use inside Create.
struct WebviewHost::Token {};

// The setup steps are not in the constructor because two of them call shared_from_this, which
// works only once a shared_ptr owns the page. InitializeComponent must come first: the colour
// rule, the pinning and Linkdeck all use webView_. If a step throws, the half-built page is
// released and its destructor runs.
std::shared_ptr<WebviewHost> WebviewHost::Create(plat::jsengine::NativeObjectDictionary webObjects,
                                                 WebViewFactory makeWebView) {
    auto page = std::make_shared<WebviewHost>(Token{}, std::move(webObjects));
    page->InitializeComponent(makeWebView ? makeWebView : WebViewFactory(MakeDefaultWebView));
    page->SubscribeColourRule();
    page->SubscribePinning();
    page->BuildLinkdeck();
    return page;
}

// Keeps the sync context of the constructing thread, to which later colour changes are posted, so
// the page has to be created on the thread that owns its web view.
WebviewHost::WebviewHost(const Token&, plat::jsengine::NativeObjectDictionary webObjects)
    : webObjects_(std::move(webObjects)), uiContext_(plat::SyncContext::Current()) {
    Logger::LogFunction(".ctor");
}

WebviewHost::~WebviewHost() {
    accessibility_.HighContrastChanged().Remove(highContrastToken_);
    // The provider is held weakly and may be gone already. The same lock fails when the build has
    // no background worker, since argsProvider_ is then never set.
    if (auto provider = argsProvider_.lock()) {
        provider->remove_ArgsLoaded(argsLoadedToken_);
    }
    // Null when InitializeComponent threw before the view was connected.
    if (webView_) {
        webView_->WebResourceRequested.Remove(resourceRequestedToken_);
    }
}

// A second call returns at once and keeps the elements of the first. LoadComponent hands each
// element to Connect under its id, and that is where the members get their values.
void WebviewHost::InitializeComponent(const WebViewFactory& makeWebView) {
    if (ContentLoaded()) {
        return;
    }
    auto webView = makeWebView();
    // Checked here because the steps after this one dereference webView_ without a test of their
    // own.
    if (!webView) {
        throw plat::InvalidOperationException("The page's layout got no web view.");
    }
    LoadComponent(std::string(kLayoutUri), {
                                               {kRootId, std::make_shared<plat::ui::Grid>()},
                                               {kDropId, std::make_shared<plat::ui::StackPanel>()},
                                               {kDragOutId, std::make_shared<plat::ui::StackPanel>()},
                                               {kWebViewId, std::make_shared<plat::webview::WebViewElement>(webView)},
                                               {kBorderId, std::make_shared<plat::ui::Border>()},
                                           });
}

// Keeps a typed pointer to each named element; an element of another type leaves a null pointer,
// and unknown ids are ignored. The web view arrives wrapped in a WebViewElement, and the page
// keeps the inner view, not the wrapper.
void WebviewHost::Connect(std::int32_t connectionId, const std::shared_ptr<plat::ui::DependencyObject>& target) {
    switch (connectionId) {
        case kRootId:
            root_ = std::dynamic_pointer_cast<plat::ui::Grid>(target);
            break;
        case kDropId:
            drop_ = std::dynamic_pointer_cast<plat::ui::StackPanel>(target);
            break;
        case kDragOutId:
            dragOut_ = std::dynamic_pointer_cast<plat::ui::StackPanel>(target);
            break;
        case kWebViewId:
            if (const auto element = std::dynamic_pointer_cast<plat::webview::WebViewElement>(target)) {
                webView_ = element->View();
            }
            break;
        case kBorderId:
            border_ = std::dynamic_pointer_cast<plat::ui::Border>(target);
            break;
        default:
            break;
    }
}

void WebviewHost::SubscribeColourRule() {
    // The present setting is applied directly; the subscription below covers later changes.
    ApplyColourRule();
    // The change arrives on a pool thread; the web view is touched on its own thread only.
    std::weak_ptr<WebviewHost> weak = std::static_pointer_cast<WebviewHost>(shared_from_this());
    // The handler owns a copy of the context and so can post without touching the page. The page
    // is locked only inside the posted step, because it may be destroyed between the event and
    // that step.
    highContrastToken_ = accessibility_.HighContrastChanged().Add([weak, context = uiContext_] {
        if (!context) {
            return;
        }
        (void)context->TryPost([weak] {
            if (auto page = weak.lock()) {
                page->ApplyColourRule();
            }
        });
    });
}

// High contrast wins over transparency: with both on, the view gets the system window colour. The
// resource is compared exactly, so "true" turns transparency on and "True" does not.
void WebviewHost::ApplyColourRule() {
    if (accessibility_.HighContrast()) {
        webView_->SetDefaultBackgroundColor(
            plat::ui::Application::Current().Resources().GetColor(kSystemWindowColorKey));
    } else if (ResourcesFixed::GetString(kHasAppTransparencyKey) == "true") {
        webView_->SetDefaultBackgroundColor(plat::ui::ColorHelper::ToColor("Transparent"));
    }
}

// Runs before BuildLinkdeck hands the view to Linkdeck, so the handler is in place before Linkdeck
// can load anything. A container without the pinning handler makes Create fail.
void WebviewHost::SubscribePinning() {
    const auto pinning = Required<LinkdeckSession::Backend::CertificatePinningHandler>();
    resourceRequestedToken_ = webView_->WebResourceRequested.Add(pinning->ToWebViewHandler(webView_.get()));
}

void WebviewHost::BuildLinkdeck() {
    auto offlinePath = ResourcesFixed::GetString(kOfflinePagePathKey);
    auto url = Utils::UrlUtils::GetNavigationUrl();
    auto comingSoonPath = ResourcesFixed::GetString(kComingSoonPagePathKey);
    auto provider = Required<IInitArgsProvider>();
    linkdeck_ = LinkdeckPwa::Linkdeck::Create(webView_, webObjects_, std::move(offlinePath), std::move(url),
                                              std::move(comingSoonPath), provider);
    // Only builds with the background worker listen for ArgsLoaded; in others the page never asks
    // for the script loader.
    if (BuildConfig::Instance()->HasFeature(Feature::BackgroundWorker)) {
        SubscribeArgsLoaded(provider);
    }
}

void WebviewHost::SubscribeArgsLoaded(const std::shared_ptr<IInitArgsProvider>& provider) {
    std::weak_ptr<WebviewHost> weak = std::static_pointer_cast<WebviewHost>(shared_from_this());
    // Stored as a weak reference: enough for the destructor to unsubscribe, without the page
    // prolonging the provider's life.
    argsProvider_ = provider;
    argsLoadedToken_ = provider->add_ArgsLoaded([weak] {
        // Only the page's existence matters here, so the pointer is tested and not locked: the
        // load uses nothing of the page and may go on after it is gone.
        if (weak.expired()) {
            return;
        }
        LoadBackgroundScript(Required<LinkdeckSession::JavascriptEngine::IJsEngineScriptLoader>());
    });
}

// The components get their elements before Linkdeck starts, so they are set up by the time the web
// application begins to run. The three feature components are skipped when the build or the
// container lacks them; the input listener and the theme manager are required, and their absence
// throws before Linkdeck is started.
void WebviewHost::Start() {
    Logger::LogFunction("Start");
    WithFeatureComponent<ContainerDropHandler>([this](auto& drop) { drop.SetDropElement(drop_); });
    WithFeatureComponent<ContainerDragOutHandler>(
        [this](auto& dragOut) { dragOut.SetDragOutElement(dragOut_, webView_); });
    Required<ContainerInputListener>()->SetWindowElement(root_);
    WithFeatureComponent<AppExitHandler>([this](auto& exit) { exit.SetWebView(webView_); });
    Required<AppThemeManager>()->InitAppTheme(root_);
    linkdeck_->Start();
}

// Stops Linkdeck first, while the components still have their elements, and then takes back what
// Start lent out. The components come from the container and not from this page, so an element
// left with one could stay alive after the page. Reached from OnNavigatedFrom and from the
// teardown in UiInitializer.
void WebviewHost::Stop() {
    linkdeck_->Stop();
    WithFeatureComponent<ContainerDragOutHandler>([](auto& dragOut) { dragOut.ClearDragOutElement(); });
    WithFeatureComponent<ContainerDropHandler>([](auto& drop) { drop.ClearDropElement(); });
    Required<ContainerInputListener>()->ClearWindowElement();
    // The exit handler is also a web object of the page's document, which the web view holds:
    // keeping the view would keep the view, its document and every web object alive.
    WithFeatureComponent<AppExitHandler>([](auto& exit) { exit.SetWebView(nullptr); });
}

void WebviewHost::OnNavigatedTo() { Logger::LogFunction("OnNavigatedTo"); }

void WebviewHost::OnNavigatedFrom() { Stop(); }

}  // namespace LinkdeckUniversalClient::Pages::Pwa
