#pragma once

// The window process, composed: the one function the `linkdeck` program and the end-to-end
// tests run. In this order it makes the Linux application host (first: it blocks SIGINT and
// SIGTERM for every thread started after it), the process backings (settings, background
// tasks, package, Bluetooth, phone line, the core's OBEX roles), the script classes, the
// app-service transport the host provides the window's services on, and then runs `App`
// through `Program::Main` with the session's installers and the shell's five, followed by the
// window process's own rows. It returns when the application has ended and everything it
// made is torn down, newest first.
//
// SIGINT is the user's quit (`App::QuitApp`); SIGTERM is the window's close request.
//
// Threads: runs the UI loop on the calling thread until the application ends. Milestones are
// reported on the thread whose event they come from (the UI thread, or the app-service
// delivery thread for the companion's connection), each kind once.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LinkdeckHosting/ProcessBackings.h"
#include "plat/webview/IWebView.h"

namespace LinkdeckApp {

enum class Milestone {
    ContainerBuilt,         // the process's container holds every installer's rows
    WindowOpen,             // the window shows its first page (the loading page)
    WebApplicationLoaded,   // the web application's own page loaded
    OfflinePageShown,       // the web application did not load: the offline page shows
    CompanionConnected,     // the desktop companion opened the window's desktop service
    Stopping,               // a stop signal arrived; the detail names it ("SIGINT", "SIGTERM")
};

// "container built", "window open", "web application loaded", "offline page shown",
// "companion connected", "stopping".
[[nodiscard]] std::string_view ToString(Milestone milestone);

struct WindowProcessOptions {
    using MilestoneHandler = std::function<void(Milestone milestone, const std::string& detail)>;
    using WebViewHandler = std::function<void(const std::shared_ptr<plat::webview::IWebView>& webView)>;
    // String map name → name → value.
    using StringOverrides = std::map<std::string, std::map<std::string, std::string>>;

    // The command line after the program's name: one launch with them joined by spaces.
    std::vector<std::string> arguments;
    // What the process runs on; a test hands in its own folders and Bluetooth world.
    LinkdeckHosting::ProcessBackingsOptions backings;
    // Strings that replace the packaged ones (a test's "NavigationUrl", say).
    StringOverrides strings;
    // A PEM file the web view's HTTP client trusts besides the system's store (tests).
    std::filesystem::path extraTrustFile;
    // Told each milestone once; none: nothing is told.
    MilestoneHandler onMilestone;
    // Told of the host page's web view when it is made, on the UI thread, before its first
    // navigation (a test listens to its page there); none: nothing is told.
    WebViewHandler onWebView;
};

// Runs the window process to its end and returns its exit status (0 after a clean end).
// Throws what setting up the backings or the transport throws, before the application runs.
[[nodiscard]] int RunWindowProcess(WindowProcessOptions options);

}  // namespace LinkdeckApp
