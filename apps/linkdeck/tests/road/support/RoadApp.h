#pragma once

// The composed window process on a thread of its own, as the program runs it, over the test's
// Bluetooth world and phone line, with its web application's address at the test's page
// server and the test root trusted by its HTTP client. What the page reports through
// window.external.notify goes to `reports`. The process has no runtime folder, so every task
// runs in it and no companion starts: the road is one process.
//
// Threads: made and destroyed on the test's thread; the app's UI loop is its own thread.
// The Bluetooth world (its loop included) is the test's and outlives the app.

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LinkdeckApp/WindowProcess.h"
#include "plat/SyncContext.h"
#include "plat/webview/IWebView.h"
#include "support/PageReports.h"

namespace Linkdeck::RoadTest {

class RoadApp {
public:
    struct Options {
        LinkdeckHosting::BluetoothBacking bluetooth;
        std::string navigationUrl;
        std::filesystem::path extraTrustFile;
        // The app's packaged files.
        std::filesystem::path packageRoot;
    };

    RoadApp(Options options, PageReports& reports);
    // Quits the app when it still runs and waits for its thread.
    ~RoadApp();
    RoadApp(const RoadApp&) = delete;
    RoadApp& operator=(const RoadApp&) = delete;

    // Waits until the web application's page loaded; false after `deadline`.
    [[nodiscard]] bool WaitForWebApplication(std::chrono::milliseconds deadline) const;
    // The user's quit, on the UI thread.
    void Quit();
    // The process's exit status once it ended; none while it runs after `deadline`.
    [[nodiscard]] std::optional<int> WaitForExit(std::chrono::milliseconds deadline);
    // The background tasks the app has registered, from the registrations file it keeps.
    [[nodiscard]] std::size_t RegisteredTasks() const;
    // True once nothing holds the host page's web view any more (or it was never made).
    [[nodiscard]] bool WebViewReleased() const;
    // The milestones told so far, in order.
    [[nodiscard]] std::vector<std::string> Milestones() const;

private:
    void OnMilestone(LinkdeckApp::Milestone milestone, const std::string& detail);

    PageReports& reports_;
    std::filesystem::path dataFolder_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> milestones_;
    std::shared_ptr<plat::SyncContext> ui_;
    bool loaded_ = false;
    std::weak_ptr<plat::webview::IWebView> webView_;
    std::future<int> exit_;
    std::thread thread_;
    std::optional<int> status_;
};

}  // namespace Linkdeck::RoadTest
