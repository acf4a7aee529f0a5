/*
 * Subscribes to the window, the web view and the companion's pipe, and turns their events into
 * milestones on the shared reporter. Repeated events are harmless because the reporter drops a
 * milestone it has already told. The web view and pipe handlers hold the watch weakly, so a late
 * event finds either a live watch or nothing to do. Stop has to run before the container and the
 * window are torn down, since the watch holds strong references to the pipe and the window.
 */
#include "WindowProcessWatch.h"

#include <string>
#include <utility>

#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckPwa/Feature.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"
#include "LinkdeckSession/Resources.h"
#include "LinkdeckUniversalClient/Container/b.h"
#include "LinkdeckUniversalClient/Pages/Pwa/WebviewHost.h"
#include "LinkdeckUniversalClient/Utils/UrlUtils.h"
#include "plat/net/HttpBaseProtocolFilter.h"
#include "plat/net/HttpClient.h"
#include "plat/webview/HttpDocumentSource.h"
#include "plat/webview/InMemoryWebView.h"

namespace LinkdeckApp::detail {

using Brindlewave::DI::ClassContainer;
using LinkdeckUniversalClient::Pages::Pwa::WebviewHost;

namespace {

// The web application's page: its address, or one below it.
bool IsBelow(const std::string& uri, std::string base) {
    // Trailing slashes go first so that both spellings of the base act alike. With base "/app/"
    // cut to "/app", the addresses "/app", "/app/x" and "/app?x" match, but "/apple" does not,
    // because an "l" follows the prefix.
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    // An empty base is refused explicitly, as it would otherwise be a prefix of every address.
    if (base.empty() || uri.compare(0, base.size(), base) != 0) {
        return false;
    }
    return uri.size() == base.size() || uri[base.size()] == '/' || uri[base.size()] == '?' || uri[base.size()] == '#';
}

}  // namespace

WindowProcessWatch::WindowProcessWatch(std::shared_ptr<MilestoneReporter> reporter, std::filesystem::path extraTrustFile,
                                       WebViewHandler onWebView)
    : reporter_(std::move(reporter)), extraTrustFile_(std::move(extraTrustFile)), onWebView_(std::move(onWebView)) {}

// Needs a current window, and runs before the application starts so that the first content is not
// missed.
void WindowProcessWatch::WatchWindow() {
    window_ = plat::ui::Window::Current();
    windowToken_ = window_->ContentChanged.Add([reporter = reporter_](const std::shared_ptr<plat::ui::UIElement>& content) {
        // Content being cleared also raises the event and does not count as a page.
        if (content) {
            reporter->Report(Milestone::WindowOpen);
        }
    });
}

// The watch must already be owned by a shared_ptr, or the weak pointer taken here would be empty
// and no page would be reported.
std::shared_ptr<plat::webview::IWebView> WindowProcessWatch::MakeWebView() {
    plat::net::HttpBaseProtocolFilter::Options filter;
    filter.extraTrustFile = extraTrustFile_;
    plat::webview::InMemoryWebViewSettings settings;
    settings.HttpSource = std::make_shared<plat::webview::HttpDocumentSource>(
        std::make_shared<plat::net::HttpClient>(plat::net::HttpBaseProtocolFilter::Create(std::move(filter))));
    auto webView = plat::webview::InMemoryWebView::Create(std::move(settings));
    // The view goes with the page; the watch outlives both.
    (void)webView->NavigationCompleted.Add(
        [weak = weak_from_this()](const plat::webview::NavigationCompletedEventArgs& args) {
            if (const auto self = weak.lock()) {
                self->OnPageCompleted(args);
            }
        });
    // Runs after the watch's own subscription and before the view is returned, so the receiver can
    // subscribe ahead of any navigation by the page.
    if (onWebView_) {
        onWebView_(webView);
    }
    return webView;
}

void WindowProcessWatch::OnPageCompleted(const plat::webview::NavigationCompletedEventArgs& args) const {
    if (!args.IsSuccess) {
        return;
    }
    // The offline page needs an exact match and is tested first, so it could never be taken for a
    // page of the web application.
    if (args.Uri == LinkdeckSession::ResourcesFixed::GetString(WebviewHost::kOfflinePagePathKey)) {
        reporter_->Report(Milestone::OfflinePageShown);
    } else if (IsBelow(args.Uri, LinkdeckUniversalClient::Utils::UrlUtils::GetNavigationUrl())) {
        reporter_->Report(Milestone::WebApplicationLoaded);
    }
}

void WindowProcessWatch::WatchCompanion() {
    if (!LinkdeckSession::Configuration::BuildConfig::Instance()->HasFeature(LinkdeckPwa::Feature::DesktopProcess)) {
        return;
    }
    // The pipe is kept until Stop, which needs it to remove the handler.
    companionPipe_ = ClassContainer::Required()->Resolve<Brindlewave::Ipc::IIpcConnectableDuplexPipe>(
        std::string(LinkdeckUniversalClient::Container::b::AppServiceDesktop));
    // Held weakly: it goes with the container.
    std::weak_ptr<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher> launcher =
        ClassContainer::Resolve<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher>();
    companionToken_ = companionPipe_->ConnectionStateChanged().Add([weak = weak_from_this(), launcher](bool connected) {
        if (const auto self = weak.lock()) {
            self->OnCompanionConnection(launcher.lock(), connected);
        }
    });
}

// Called for both directions of change: a false value still reaches the launcher, but only true is
// a milestone. The launcher may be null, when the container has already released it.
void WindowProcessWatch::OnCompanionConnection(
    const std::shared_ptr<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher>& launcher, bool connected) const {
    // The launcher's wait ends with the connection (or its failure), not with its time-out.
    if (launcher) {
        launcher->OnLaunched(connected);
    }
    if (connected) {
        reporter_->Report(Milestone::CompanionConnected);
    }
}

// Each half is skipped if its watch was never set up, as when the companion feature is off.
// Resetting the pointers makes a second call do nothing.
void WindowProcessWatch::Stop() {
    if (companionPipe_) {
        companionPipe_->ConnectionStateChanged().Remove(std::exchange(companionToken_, {}));
        companionPipe_.reset();
    }
    if (window_) {
        window_->ContentChanged.Remove(std::exchange(windowToken_, {}));
        window_.reset();
    }
}

}  // namespace LinkdeckApp::detail
