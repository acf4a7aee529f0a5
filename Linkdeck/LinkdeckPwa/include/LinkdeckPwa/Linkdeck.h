#pragma once

// Hosts the web application in the app's web view. Once started it lets through only
// navigations to the web application's URL (and what lies under it), the packaged web
// content and "about:blank", cancelling and reporting every other one; hands the page every
// web object on each allowed main-page start; reloads once when the web application's script
// did not run; grants pointer lock and nothing else; and tells its owner through
// OnWebviewLoaded when a main-page navigation ended. Choosing between the web application,
// the offline page and the coming-soon page is the navigator's.
//
// Lives on the UI thread: made, started and stopped there; the web view raises its handlers
// there and the recovery resumes there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <plat/Event.h>
#include <plat/Task.h>
#include <plat/jsengine/NativeObjectDictionary.h>
#include <plat/webview/IWebView.h>

#include "LinkdeckPwa/WebObjects/IInitArgsProvider.h"
#include "LinkdeckPwa/WebviewNavigator.h"

namespace LinkdeckPwa {

// `externalPageNavSuccess`: the finished navigation's success flag when the page was external
// (http or https); none when it was not or the navigation failed outright.
using AppPageReadyDelegate = std::function<void(std::optional<bool> externalPageNavSuccess)>;

class Linkdeck : public std::enable_shared_from_this<Linkdeck> {
public:
    // 0x80020101: the script call failed because the script raised an error.
    static constexpr std::int32_t SCRIPT_E_REPORTED = static_cast<std::int32_t>(0x80020101U);

    // Stores its arguments and creates the navigator; subscribes nothing, does not navigate.
    [[nodiscard]] static std::shared_ptr<Linkdeck> Create(
        std::shared_ptr<plat::webview::IWebView> webview, plat::jsengine::NativeObjectDictionary webObjects,
        std::string offlinePagePath, std::string webUrlPath, std::string comingSoonPagePath,
        std::shared_ptr<WebObjects::IInitArgsProvider> initArgsProvider);
    // The script-visible factory.
    [[nodiscard]] static std::shared_ptr<Linkdeck> CreateLinkdeck(
        std::shared_ptr<plat::webview::IWebView> webview, plat::jsengine::NativeObjectDictionary webObjects,
        std::string offlinePagePath, std::string webUrlPath, std::string comingSoonPagePath,
        std::shared_ptr<WebObjects::IInitArgsProvider> initArgsProvider);

    plat::EventToken add_OnWebviewLoaded(AppPageReadyDelegate handler);
    void remove_OnWebviewLoaded(plat::EventToken token);
    [[nodiscard]] std::shared_ptr<WebviewNavigator> Navigator() const { return _navigator; }
    [[nodiscard]] plat::jsengine::NativeObjectDictionary WebObjects() const { return _webObjects; }

    // Subscribes the five web view handlers (again on each call), puts the start-up arguments
    // on hold and starts the first navigation.
    void Start();
    // Removes the handlers the latest Start subscribed; the navigator and anything under way
    // are left as they are.
    void Stop();

    Linkdeck(std::shared_ptr<plat::webview::IWebView> webview, plat::jsengine::NativeObjectDictionary webObjects,
             std::string offlinePagePath, std::string webUrlPath, std::string comingSoonPagePath,
             std::shared_ptr<WebObjects::IInitArgsProvider> initArgsProvider);  // use Create

private:
    struct Subscriptions {
        plat::EventToken failed;
        plat::EventToken completed;
        plat::EventToken starting;
        plat::EventToken frameStarting;
        plat::EventToken permission;
    };

    bool HandleNavigationSecurity(plat::webview::NavigationStartingEventArgs& args);
    void Navigate();
    static plat::Task<void> RecoverFromNoJs(std::weak_ptr<Linkdeck> weak);
    [[nodiscard]] static bool IsExternalPage(const std::string& uri);
    void _webhost_NavigationFailed(const plat::webview::NavigationFailedEventArgs& e);
    void _webhost_NavigationCompleted(const plat::webview::NavigationCompletedEventArgs& args);
    void _webhost_NavigationStarting(plat::webview::NavigationStartingEventArgs& args);
    void _webview_FrameNavigationStarting(plat::webview::NavigationStartingEventArgs& args);
    void _webview_PermissionRequested(plat::webview::PermissionRequestedEventArgs& args);

    plat::Event<std::optional<bool>> OnWebviewLoaded;
    std::shared_ptr<plat::webview::IWebView> _webview;
    std::shared_ptr<WebviewNavigator> _navigator;
    std::shared_ptr<WebObjects::IInitArgsProvider> _initArgsProvider;
    plat::jsengine::NativeObjectDictionary _webObjects;
    std::string _webUrlPath;
    bool _reloadAttempted = false;
    bool _externalNavigationCompleted = false;
    std::vector<Subscriptions> subscriptions_;
};

}  // namespace LinkdeckPwa
