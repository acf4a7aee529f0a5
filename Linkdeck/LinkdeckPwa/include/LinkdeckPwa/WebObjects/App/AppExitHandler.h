#pragma once

// Asks the page whether the window may close. The shell calls HandleCloseRequested on a close
// request; a subscribed page that answers "true" to the exit script owns the answer and gives
// it through InvokeExitHandle, optionally after a confirmation dialog. The answer true keeps
// the window open.
//
// Lives on the UI thread (the web view's thread): every member is called there.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <plat/Task.h>
#include <plat/webview/IWebView.h>

namespace LinkdeckPwa::WebObjects::App {

class AppExitHandler final : public std::enable_shared_from_this<AppExitHandler> {
public:
    static constexpr const char* kExitScript = "if (window.exitClick) window.exitClick()";
    // How long a page that said "true" has to call InvokeExitHandle before the close proceeds.
    static constexpr std::chrono::seconds kExitHandleWait{5};

    // Not subscribed: false at once, no script run. Fails with InvalidOperationException when
    // no web view was set, and with the web view's failure when the script cannot run.
    [[nodiscard]] plat::Task<bool> HandleCloseRequested();
    // Hands the latest close request its answer; true once the answer has started (a dialog
    // may still be open). Throws InvalidOperationException before any close request.
    bool InvokeExitHandle(bool showPrompt, const std::string& title, const std::string& content,
                          const std::string& confirm, const std::string& cancel);
    // Held weakly: the page owns its web view, and the view's script holds this object, so a
    // strong hold would keep both alive after the page.
    void SetWebView(const std::shared_ptr<plat::webview::IWebView>& webView) { webView_ = webView; }
    void SubscribeToCloseRequestedEvent() noexcept { subscribed_ = true; }
    void UnsubscribeFromCloseRequestedEvent() noexcept { subscribed_ = false; }

private:
    struct PendingClose;
    using ExitHandler = std::function<void(bool, const std::string&, const std::string&,
                                           const std::string&, const std::string&)>;
    static plat::Task<void> AnswerClose(std::shared_ptr<PendingClose> pending, bool showPrompt,
                                        std::string title, std::string content, std::string confirm,
                                        std::string cancel);

    ExitHandler exitHandler_;
    std::weak_ptr<plat::webview::IWebView> webView_;
    bool subscribed_ = false;
};

}  // namespace LinkdeckPwa::WebObjects::App
