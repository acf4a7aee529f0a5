/*
 * Loads a web address into a web view and falls back to an offline page when that fails or takes
 * too long. Navigate and NavigateRelative store the target and start a detached attempt, in which
 * TryNavigate races the completion event against a timer. A failed attempt shows the offline page
 * and arms two triggers, a message from the page and a network change, which both lead back into
 * NavigateToWebsiteInternal. The _navigationSuccess flag turns triggers away while an attempt runs
 * or after one has succeeded, until a new navigation clears it.
 */
#include "LinkdeckPwa/WebviewNavigator.h"

#include <fmt/format.h>

#include <optional>

#include <plat/TaskCompletionSource.h>

#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckPwa/WebObjects/App/AppBlockedStateProvider.h"

namespace LinkdeckPwa {

namespace {

using Brindlewave::UiCommon::Logger;
using plat::webview::NavigationCompletedEventArgs;
using plat::webview::ScriptNotifyEventArgs;

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

std::shared_ptr<WebviewNavigator> WebviewNavigator::Create(
    std::shared_ptr<plat::webview::IWebView> webview, std::string offlinePagePath, std::string baseUrl,
    std::string comingSoonPagePath, std::shared_ptr<plat::IClock> clock,
    std::shared_ptr<plat::net::INetworkInformation> network) {
    // The object must be owned by a shared_ptr: StartNavigating calls shared_from_this, which
    // throws std::bad_weak_ptr on an object that is not.
    return std::make_shared<WebviewNavigator>(std::move(webview), std::move(offlinePagePath),
                                              std::move(baseUrl), std::move(comingSoonPagePath),
                                              std::move(clock), std::move(network));
}

std::shared_ptr<WebviewNavigator> WebviewNavigator::CreateWebviewNavigator(
    std::shared_ptr<plat::webview::IWebView> webview, std::string offlinePagePath, std::string baseUrl,
    std::string comingSoonPagePath) {
    return Create(std::move(webview), std::move(offlinePagePath), std::move(baseUrl),
                  std::move(comingSoonPagePath));
}

// A null clock or network is replaced by the platform's default, so only the web view is
// mandatory.
WebviewNavigator::WebviewNavigator(std::shared_ptr<plat::webview::IWebView> webview,
                                   std::string offlinePagePath, std::string baseUrl,
                                   std::string comingSoonPagePath, std::shared_ptr<plat::IClock> clock,
                                   std::shared_ptr<plat::net::INetworkInformation> network)
    : _webview(std::move(webview)),
      _offlinePagePath(std::move(offlinePagePath)),
      _comingSoonPagePath(std::move(comingSoonPagePath)),
      _baseUrl(std::move(baseUrl)),
      clock_(clock ? std::move(clock) : plat::DefaultClock()),
      network_(network ? std::move(network) : plat::net::NetworkInformation::Current()) {
    if (!_webview) {
        throw plat::ArgumentNullException("webview");
    }
}

void WebviewNavigator::Navigate() {
    Logger::LogFunction();
    StartNavigating(_baseUrl);
}

void WebviewNavigator::NavigateRelative(const std::string& relativeUrl) {
    Logger::LogFunction();
    // The parts are joined as they stand, with no slash added: a base ending in "/app" and "chat"
    // would give "/appchat".
    StartNavigating(_baseUrl + relativeUrl);
}

void WebviewNavigator::StartNavigating(std::string url) {
    Logger::LogFunction();
    // Kept in a member so that a later retry loads the same target, including the relative part.
    _webUrlPath = std::move(url);
    // Clears the flag left by an earlier success; otherwise the attempt started below would return
    // at once.
    _navigationSuccess.exchange(0);
    plat::Detach(NavigateToWebsiteInternal(shared_from_this()));
}

// Takes the navigator by value, so the coroutine frame keeps it alive across the wait even though
// the task is detached and nobody else may hold it.
plat::Task<void> WebviewNavigator::NavigateToWebsiteInternal(std::shared_ptr<WebviewNavigator> self) {
    // Test and claim are one atomic step. If the retry message and a network change arrive
    // together, the first sees 0, sets 1 and goes on, while the second sees 1 and returns. The
    // flag is a static member, so it is shared by all navigators.
    if (_navigationSuccess.exchange(1) == 1) {
        co_return;
    }
    // A missing registration fails this attempt: nothing can say whether the app is blocked.
    const auto blocked = Brindlewave::DI::ClassContainer::Resolve<WebObjects::App::AppBlockedStateProvider>();
    if (blocked->IsAppBlocked()) {
        Logger::Log("App is blocked, navigating to coming soon page", "NavigateToWebsiteInternal");
        self->_webview->Navigate(self->_comingSoonPagePath);
        co_return;
    }
    // Drops the triggers armed by an earlier failure, so they cannot fire during this attempt;
    // another failure arms them again.
    self->networkStatusRegistration_.Reset();
    self->scriptNotifyRegistration_.Reset();

    const bool ok = co_await self->TryNavigate();
    Logger::Log("Navigation to " + self->_baseUrl + ": " + (ok ? "Success" : "Failed"),
                "NavigateToWebsiteInternal");
    if (ok) {
        co_return;
    }
    // The connectivity is only logged. The offline page is shown whatever the answer is.
    Logger::Log(std::string("Internet access available=") + TrueFalse(self->IsConnectedToInternet()),
                "NavigateToWebsiteInternal");
    self->_webview->Navigate(self->_offlinePagePath);
    self->ArmRetryTriggers();
    // Opens the guard again so that a trigger can start the next attempt. The success path leaves
    // it at 1.
    _navigationSuccess.exchange(0);
}

void WebviewNavigator::ArmRetryTriggers() {
    // The handlers hold only a weak pointer. The navigator owns the web view, whose event holds
    // the handler, so a strong pointer would form a cycle and keep both alive.
    const std::weak_ptr<WebviewNavigator> weak = weak_from_this();
    auto onNotify = [weak](const ScriptNotifyEventArgs& e) {
        if (auto self = weak.lock()) {
            plat::Detach(WebviewScriptNotify(std::move(self), e.Value));
        }
    };
    scriptNotifyRegistration_ = {_webview->ScriptNotify, std::move(onNotify)};
    auto onNetwork = [weak] {
        if (const auto self = weak.lock()) {
            self->OnNetworkStatusChanged();
        }
    };
    networkStatusRegistration_ = {network_->NetworkStatusChanged, std::move(onNetwork)};
}

// Gives true or false from the completion event, and false on a timeout. Inside, an empty optional
// stands for the timeout, which keeps it apart from a navigation that completed with an error.
plat::Task<bool> WebviewNavigator::TryNavigate() {
    plat::TaskCompletionSource<std::optional<bool>> first;
    auto onCompleted = [first](const NavigationCompletedEventArgs& e) {
        Logger::Log(fmt::format("completed: success={0}, status=${1}", TrueFalse(e.IsSuccess),
                                plat::webview::ToString(e.WebErrorStatus)),
                    "TryNavigate");
        static_cast<void>(first.TrySetResult(std::optional<bool>(e.IsSuccess)));
    };
    // Subscribed before Navigate is called, so a completion raised during that call is not missed.
    plat::EventRegistration<const NavigationCompletedEventArgs&> completed(_webview->NavigationCompleted,
                                                                         std::move(onCompleted));
    _webview->Navigate(_webUrlPath);
    // Both callbacks hold copies of the same completion source, and TrySetResult lets the first
    // one win; the loser's result is ignored.
    auto onTimeout = [first] { static_cast<void>(first.TrySetResult(std::optional<bool>())); };
    auto timeout = clock_->CreateTimer(std::move(onTimeout), URL_LOADING_TIMEOUT);
    const std::optional<bool> outcome = co_await first.GetTask();
    completed.Reset();
    timeout.reset();
    if (!outcome) {
        Logger::Log("timed out", "TryNavigate");
        co_return false;
    }
    co_return *outcome;
}

bool WebviewNavigator::IsConnectedToInternet() const {
    const auto profile = network_->GetInternetConnectionProfile();
    // Having no profile counts as offline, and so does any level below full internet access.
    return profile && profile->GetNetworkConnectivityLevel() == plat::net::NetworkConnectivityLevel::InternetAccess;
}

// On the network layer's thread: only hands the attempt to the UI thread.
void WebviewNavigator::OnNetworkStatusChanged() {
    Logger::Log("Network status changed, retrying to connect");
    // The weak pointer is locked only when the work runs, so a navigator destroyed in the meantime
    // is left alone.
    auto attempt = [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            plat::Detach(NavigateToWebsiteInternal(std::move(self)));
        }
    };
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(std::move(attempt), true);
}

plat::Task<void> WebviewNavigator::WebviewScriptNotify(std::shared_ptr<WebviewNavigator> self, std::string value) {
    Logger::Log("Notified from offline web page with " + value, "WebviewScriptNotify");
    // Any other message from the page is ignored and leaves the triggers armed.
    if (value != OFFLINE_PAGE_RETRY_CONNECTION) {
        co_return;
    }
    co_await self->clock_->Delay(OFFLINE_PAGE_LOADING_DELAY);
    // The attempt still has to claim the flag, so it does nothing if a network change started one
    // during the delay.
    co_await NavigateToWebsiteInternal(std::move(self));
}

}  // namespace LinkdeckPwa
