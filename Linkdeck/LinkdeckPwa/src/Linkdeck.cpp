#include "LinkdeckPwa/Linkdeck.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include <plat/Exception.h>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckPwa {

namespace {

using Brindlewave::Errors::ErrorReporter;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using namespace plat::webview;

constexpr std::string_view kPackagedWebContent = "ms-appx-web:///";
constexpr std::string_view kBlankPage = "about:blank";
constexpr std::string_view kRecoverName = "RecoverFromNoJs";
constexpr std::string_view kScriptLoadedCheck = "linkdeckLoaded ? 'true' : 'false'";

std::string WithoutTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

std::int32_t HResultOfFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return ExceptionUtils::HResultOf(e);
    } catch (...) {
        return 0;
    }
}

}  // namespace

std::shared_ptr<Linkdeck> Linkdeck::Create(std::shared_ptr<IWebView> webview,
                                           plat::jsengine::NativeObjectDictionary webObjects,
                                           std::string offlinePagePath, std::string webUrlPath,
                                           std::string comingSoonPagePath,
                                           std::shared_ptr<WebObjects::IInitArgsProvider> initArgsProvider) {
    return std::make_shared<Linkdeck>(std::move(webview), std::move(webObjects), std::move(offlinePagePath),
                                      std::move(webUrlPath), std::move(comingSoonPagePath),
                                      std::move(initArgsProvider));
}

std::shared_ptr<Linkdeck> Linkdeck::CreateLinkdeck(std::shared_ptr<IWebView> webview,
                                                   plat::jsengine::NativeObjectDictionary webObjects,
                                                   std::string offlinePagePath, std::string webUrlPath,
                                                   std::string comingSoonPagePath,
                                                   std::shared_ptr<WebObjects::IInitArgsProvider> initArgsProvider) {
    return Create(std::move(webview), std::move(webObjects), std::move(offlinePagePath), std::move(webUrlPath),
                  std::move(comingSoonPagePath), std::move(initArgsProvider));
}

Linkdeck::Linkdeck(std::shared_ptr<IWebView> webview, plat::jsengine::NativeObjectDictionary webObjects,
                   std::string offlinePagePath, std::string webUrlPath, std::string comingSoonPagePath,
                   std::shared_ptr<WebObjects::IInitArgsProvider> initArgsProvider)
    : _webview(std::move(webview)),
      _initArgsProvider(std::move(initArgsProvider)),
      _webObjects(std::move(webObjects)),
      _webUrlPath(WithoutTrailingSlashes(std::move(webUrlPath))) {
    if (!_webview) {
        throw plat::ArgumentNullException("webview");
    }
    if (!_initArgsProvider) {
        throw plat::ArgumentNullException("initArgsProvider");
    }
    _navigator = WebviewNavigator::Create(_webview, std::move(offlinePagePath), _webUrlPath,
                                          std::move(comingSoonPagePath));
}

plat::EventToken Linkdeck::add_OnWebviewLoaded(AppPageReadyDelegate handler) {
    return OnWebviewLoaded.Add(std::move(handler));
}

void Linkdeck::remove_OnWebviewLoaded(plat::EventToken token) { OnWebviewLoaded.Remove(token); }

void Linkdeck::Start() {
    Logger::LogFunction();
    const std::weak_ptr<Linkdeck> weak = weak_from_this();
    Subscriptions subscriptions;
    subscriptions.failed = _webview->NavigationFailed.Add([weak](const NavigationFailedEventArgs& e) {
        if (const auto self = weak.lock()) {
            self->_webhost_NavigationFailed(e);
        }
    });
    subscriptions.completed = _webview->NavigationCompleted.Add([weak](const NavigationCompletedEventArgs& e) {
        if (const auto self = weak.lock()) {
            self->_webhost_NavigationCompleted(e);
        }
    });
    subscriptions.starting = _webview->NavigationStarting.Add([weak](NavigationStartingEventArgs& e) {
        if (const auto self = weak.lock()) {
            self->_webhost_NavigationStarting(e);
        }
    });
    subscriptions.frameStarting = _webview->FrameNavigationStarting.Add([weak](NavigationStartingEventArgs& e) {
        if (const auto self = weak.lock()) {
            self->_webview_FrameNavigationStarting(e);
        }
    });
    subscriptions.permission = _webview->PermissionRequested.Add([weak](PermissionRequestedEventArgs& e) {
        if (const auto self = weak.lock()) {
            self->_webview_PermissionRequested(e);
        }
    });
    subscriptions_.push_back(subscriptions);
    _initArgsProvider->OnLoadStarted();
    Navigate();
}

void Linkdeck::Stop() {
    if (subscriptions_.empty()) {
        return;
    }
    const Subscriptions latest = subscriptions_.back();
    subscriptions_.pop_back();
    _webview->NavigationFailed.Remove(latest.failed);
    _webview->NavigationCompleted.Remove(latest.completed);
    _webview->NavigationStarting.Remove(latest.starting);
    _webview->FrameNavigationStarting.Remove(latest.frameStarting);
    _webview->PermissionRequested.Remove(latest.permission);
}

// The stored URL keeps its case for the recovery's exact comparison; the prefix test uses a
// lower-cased copy, because the address it is compared with is lower-cased.
bool Linkdeck::HandleNavigationSecurity(NavigationStartingEventArgs& args) {
    const std::string url = Lower(Trimmed(args.Uri));
    const std::string webUrl = Lower(_webUrlPath);
    const bool underWebUrl = url.starts_with(webUrl) &&
                             (url.size() == webUrl.size() || url[webUrl.size()] == '/' ||
                              url[webUrl.size()] == '?' || url[webUrl.size()] == '#');
    if (underWebUrl || url.starts_with(kPackagedWebContent) || url == kBlankPage) {
        return true;
    }
    args.Cancel = true;
    const std::string message = "Security Issue: Navigation attempted to a different host: " + url;
    Logger::Log(level_enum::critical, message);
    ErrorReporter::ReportError("WebView", message);
    return false;
}

void Linkdeck::_webhost_NavigationStarting(NavigationStartingEventArgs& args) {
    Logger::Log("_webhost_NavigationStarting: " + args.Uri);
    if (_externalNavigationCompleted) {
        Logger::Log("********** !! WE DO NOT SUPPORT RE-NAVIGATION MID-SESSION !! *************");
    }
    if (!HandleNavigationSecurity(args)) {
        return;
    }
    const std::vector<plat::jsengine::NativeObjectDictionary::Entry> snapshot(_webObjects.begin(), _webObjects.end());
    for (const auto& [name, object] : snapshot) {
        _webview->AddWebAllowedObject(name, object);
    }
}

void Linkdeck::_webview_FrameNavigationStarting(NavigationStartingEventArgs& args) {
    Logger::Log("_webview_FrameNavigationStarting: " + args.Uri);
    static_cast<void>(HandleNavigationSecurity(args));
}

void Linkdeck::_webhost_NavigationCompleted(const NavigationCompletedEventArgs& args) {
    Logger::Log(fmt::format("_webhost_NavigationCompleted: uri={0}, error={1}, success: {2}, webUrlPath={3}",
                            args.Uri, ToString(args.WebErrorStatus), TrueFalse(args.IsSuccess), _webUrlPath));
    const bool external = IsExternalPage(args.Uri);
    if (args.IsSuccess && external) {
        _externalNavigationCompleted = true;
    }
    if (args.IsSuccess && WithoutTrailingSlashes(args.Uri) == _webUrlPath) {
        plat::Detach(RecoverFromNoJs(weak_from_this()));
    }
    OnWebviewLoaded.Raise(external ? std::optional<bool>(args.IsSuccess) : std::nullopt);
}

void Linkdeck::_webhost_NavigationFailed(const NavigationFailedEventArgs& e) {
    Logger::Log("_webhost_NavigationFailed: " + e.Uri + " error: " + ToString(e.WebErrorStatus));
    OnWebviewLoaded.Raise(std::nullopt);
}

plat::Task<void> Linkdeck::RecoverFromNoJs(std::weak_ptr<Linkdeck> weak) {
    std::shared_ptr<IWebView> webview;
    if (const auto self = weak.lock()) {
        webview = self->_webview;
    } else {
        co_return;
    }
    Logger::LogFunction(kRecoverName);
    std::string loaded;
    std::exception_ptr failure;
    std::vector<std::string> check{std::string(kScriptLoadedCheck)};
    try {
        loaded = co_await webview->InvokeScriptAsync("eval", std::move(check));
    } catch (...) {
        failure = std::current_exception();
    }
    const auto self = weak.lock();
    if (!self) {
        co_return;
    }
    if (!failure) {
        Logger::Log("JS loaded=" + loaded, kRecoverName);
        co_return;
    }
    Logger::Log("JS failed to load: " + ExceptionUtils::ToStringNoStack(failure), kRecoverName);
    if (HResultOfFailure(failure) != SCRIPT_E_REPORTED) {
        co_return;
    }
    if (self->_reloadAttempted) {
        Logger::Log("Already reloaded once, still fails, giving up", kRecoverName);
        ErrorReporter::ReportError("Webview", "JS load failed");
        co_return;
    }
    Logger::Log("Reloading", kRecoverName);
    self->_reloadAttempted = true;
    self->Navigate();
}

void Linkdeck::Navigate() {
    Logger::LogFunction();
    _externalNavigationCompleted = false;
    try {
        _navigator->Navigate();
    } catch (const plat::ArgumentException&) {
        // A missing or invalid argument while starting ends this navigation, quietly.
    }
}

bool Linkdeck::IsExternalPage(const std::string& uri) { return uri.starts_with("http"); }

void Linkdeck::_webview_PermissionRequested(PermissionRequestedEventArgs& args) {
    if (args.PermissionType == WebViewPermissionType::PointerLock) {
        args.Allow();
    }
}

}  // namespace LinkdeckPwa
