#pragma once

// Decides what the web view shows: the web application when it loads within the time-out,
// the packaged offline page when it does not, the coming-soon page when the app is blocked.
// From the offline page it retries when the network status changes or when the page notifies
// OFFLINE_PAGE_RETRY_CONNECTION.
//
// Lives on the UI thread: Navigate and NavigateRelative are called there, and every attempt
// runs there. The network-status event arrives on the network layer's thread and only posts
// an attempt to the main dispatcher. One class-wide guard lets at most one attempt run at a
// time across every navigator of the process.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <plat/Clock.h>
#include <plat/Event.h>
#include <plat/Task.h>
#include <plat/net/NetworkInformation.h>
#include <plat/webview/IWebView.h>

namespace LinkdeckPwa {

class WebviewNavigator : public std::enable_shared_from_this<WebviewNavigator> {
public:
    static constexpr std::chrono::milliseconds URL_LOADING_TIMEOUT{60000};
    static constexpr std::chrono::milliseconds OFFLINE_PAGE_LOADING_DELAY{3000};
    static constexpr std::string_view OFFLINE_PAGE_RETRY_CONNECTION = "RETRY_CONNECTION";

    // Subscribes nothing. A null clock or network information means the process's.
    [[nodiscard]] static std::shared_ptr<WebviewNavigator> Create(
        std::shared_ptr<plat::webview::IWebView> webview, std::string offlinePagePath,
        std::string baseUrl, std::string comingSoonPagePath,
        std::shared_ptr<plat::IClock> clock = nullptr,
        std::shared_ptr<plat::net::INetworkInformation> network = nullptr);
    // The script-visible factory.
    [[nodiscard]] static std::shared_ptr<WebviewNavigator> CreateWebviewNavigator(
        std::shared_ptr<plat::webview::IWebView> webview, std::string offlinePagePath,
        std::string baseUrl, std::string comingSoonPagePath);

    // Start an attempt at the base URL (or the URL with `relativeUrl` glued on, no separator
    // added) and return at once; an attempt already running is overtaken.
    void Navigate();
    void NavigateRelative(const std::string& relativeUrl);

    WebviewNavigator(std::shared_ptr<plat::webview::IWebView> webview, std::string offlinePagePath,
                     std::string baseUrl, std::string comingSoonPagePath,
                     std::shared_ptr<plat::IClock> clock,
                     std::shared_ptr<plat::net::INetworkInformation> network);  // use Create

private:
    void StartNavigating(std::string url);
    static plat::Task<void> NavigateToWebsiteInternal(std::shared_ptr<WebviewNavigator> self);
    [[nodiscard]] plat::Task<bool> TryNavigate();
    [[nodiscard]] bool IsConnectedToInternet() const;
    void OnNetworkStatusChanged();
    static plat::Task<void> WebviewScriptNotify(std::shared_ptr<WebviewNavigator> self, std::string value);
    void ArmRetryTriggers();

    // 1 while an attempt runs and after a successful or blocked one; 0 when one may start.
    static inline std::atomic<std::int32_t> _navigationSuccess{0};

    std::shared_ptr<plat::webview::IWebView> _webview;
    std::string _offlinePagePath;
    std::string _comingSoonPagePath;
    std::string _baseUrl;
    std::string _webUrlPath;
    std::shared_ptr<plat::IClock> clock_;
    std::shared_ptr<plat::net::INetworkInformation> network_;
    // After the events they subscribe to: they go first.
    plat::EventRegistration<> networkStatusRegistration_;
    plat::EventRegistration<const plat::webview::ScriptNotifyEventArgs&> scriptNotifyRegistration_;
};

}  // namespace LinkdeckPwa
