#pragma once

// Follows the window process's objects and tells their milestones: the window's first page,
// the web view's pages (the web application's own, or the offline page), and the desktop
// companion's connection to the window's desktop service. The companion's connection is also
// what the companion launcher waits for, so the watch tells the launcher too.
//
// Threads: WatchWindow, MakeWebView and WatchCompanion run on the UI thread; the web view's
// events arrive there, the companion's connection changes on the app-service delivery
// thread. Stop (UI thread, once the application has ended) removes every subscription.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"
#include "MilestoneReporter.h"
#include "plat/Event.h"
#include "plat/ui/Window.h"
#include "plat/webview/IWebView.h"

namespace LinkdeckApp::detail {

class WindowProcessWatch final : public std::enable_shared_from_this<WindowProcessWatch> {
public:
    using WebViewHandler = std::function<void(const std::shared_ptr<plat::webview::IWebView>&)>;

    WindowProcessWatch(std::shared_ptr<MilestoneReporter> reporter, std::filesystem::path extraTrustFile,
                       WebViewHandler onWebView = {});

    // The window showing its first page is the window open.
    void WatchWindow();
    // The host page's web view: the in-memory web view fetching over HTTP, with the extra
    // trust file, whose completed pages are watched.
    [[nodiscard]] std::shared_ptr<plat::webview::IWebView> MakeWebView();
    // Once the container is built: the companion's connection (a build without the desktop
    // companion has none to watch).
    void WatchCompanion();
    void Stop();

private:
    void OnPageCompleted(const plat::webview::NavigationCompletedEventArgs& args) const;
    void OnCompanionConnection(const std::shared_ptr<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher>& launcher,
                               bool connected) const;

    const std::shared_ptr<MilestoneReporter> reporter_;
    const std::filesystem::path extraTrustFile_;
    const WebViewHandler onWebView_;
    std::shared_ptr<plat::ui::Window> window_;
    plat::EventToken windowToken_;
    std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> companionPipe_;
    plat::EventToken companionToken_;
};

}  // namespace LinkdeckApp::detail
