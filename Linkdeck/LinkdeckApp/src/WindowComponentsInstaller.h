#pragma once

// The window process's own rows, installed after the shell's five: what the window's
// components resolve and no installer of the session or the shell registers.
//   IUiInitializer (default)    the UI initializer over the web view this process makes
//   ITaskController             the task controller on the process's background-task platform
//   IIpcStreamPipe              the background-task pipe's client, with its connector (a fresh
//                               one per message), the wire form and the check of the server
//   plat::net::IoService        the process's I/O service, for the pipe's sockets
// Once its rows are in, the container is complete, and `onInstalled` is told so.
//
// Threads: installed on the UI thread, while the application object builds the container.

#include <functional>
#include <memory>

#include "LinkdeckUniversalClient/Pages/Pwa/WebviewHost.h"
#include "plat/ioc/IInstaller.h"
#include "plat/net/IoService.h"

namespace LinkdeckApp::detail {

class WindowComponentsInstaller final : public plat::ioc::IInstaller {
public:
    struct Parts {
        std::shared_ptr<plat::net::IoService> io;
        LinkdeckUniversalClient::Pages::Pwa::WebviewHost::WebViewFactory makeWebView;
        std::function<void()> onInstalled;
    };

    static constexpr const char* kUiInitializerName = "LinkdeckApp.WindowUiInitializer";

    explicit WindowComponentsInstaller(Parts parts) : parts_(std::move(parts)) {}
    void Install(plat::ioc::Container& container) override;

private:
    const Parts parts_;
};

}  // namespace LinkdeckApp::detail
