#include "support/RoadApp.h"

#include <stdlib.h>

#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "LinkdeckUniversalClient/App.h"
#include "plat/Exception.h"
#include "plat/appmodel/Application.h"
#include "plat/webview/IWebView.h"

namespace Linkdeck::RoadTest {

namespace fs = std::filesystem;

namespace {

fs::path MakeTemporaryFolder() {
    auto pattern = (fs::temp_directory_path() / "linkdeck-road-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw plat::IOException("mkdtemp failed");
    }
    return pattern;
}

}  // namespace

RoadApp::RoadApp(Options options, PageReports& reports) : reports_(reports), dataFolder_(MakeTemporaryFolder()) {
    LinkdeckApp::WindowProcessOptions process;
    process.backings.dataRoot = dataFolder_ / "data";
    process.backings.registryFolder = dataFolder_ / "registry";
    // No place for sockets: no companion, and every task runs in this process.
    process.backings.runtimeDirectory = fs::path();
    process.backings.outOfProcessTasks = false;
    process.backings.packageRoot = std::move(options.packageRoot);
    process.backings.bluetooth = std::move(options.bluetooth);
    process.strings["LinkdeckSession/Resources_Fixed"]["NavigationUrl"] = std::move(options.navigationUrl);
    process.extraTrustFile = std::move(options.extraTrustFile);
    process.onMilestone = [this](LinkdeckApp::Milestone milestone, const std::string& detail) {
        OnMilestone(milestone, detail);
    };
    process.onWebView = [this, &reports = reports_](const std::shared_ptr<plat::webview::IWebView>& webView) {
        {
            const std::lock_guard lock(mutex_);
            webView_ = webView;
        }
        (void)webView->ScriptNotify.Add(
            [&reports](const plat::webview::ScriptNotifyEventArgs& e) { reports.Record(e.Value); });
    };
    std::packaged_task<int()> run([process = std::move(process)]() mutable {
        return LinkdeckApp::RunWindowProcess(std::move(process));
    });
    exit_ = run.get_future();
    thread_ = std::thread(std::move(run));
}

RoadApp::~RoadApp() {
    if (!status_ && exit_.valid() && exit_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        Quit();
    }
    thread_.join();
    std::error_code ignored;
    fs::remove_all(dataFolder_, ignored);
}

void RoadApp::OnMilestone(LinkdeckApp::Milestone milestone, const std::string& detail) {
    {
        const std::lock_guard lock(mutex_);
        milestones_.push_back(std::string(LinkdeckApp::ToString(milestone)) + (detail.empty() ? "" : " " + detail));
        // Told on the UI thread: the way back to it.
        if (milestone == LinkdeckApp::Milestone::WindowOpen) {
            ui_ = plat::SyncContext::Current();
        }
        if (milestone == LinkdeckApp::Milestone::WebApplicationLoaded) {
            loaded_ = true;
        }
    }
    changed_.notify_all();
}

bool RoadApp::WaitForWebApplication(std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [this] { return loaded_; });
}

void RoadApp::Quit() {
    std::shared_ptr<plat::SyncContext> ui;
    {
        const std::lock_guard lock(mutex_);
        ui = ui_;
    }
    if (!ui) {
        return;
    }
    (void)ui->TryPost([] {
        if (const auto app = std::dynamic_pointer_cast<LinkdeckUniversalClient::App>(
                plat::appmodel::Application::Current())) {
            app->QuitApp();
        }
    });
}

std::optional<int> RoadApp::WaitForExit(std::chrono::milliseconds deadline) {
    if (!status_ && exit_.wait_for(deadline) == std::future_status::ready) {
        status_ = exit_.get();
    }
    return status_;
}

std::size_t RoadApp::RegisteredTasks() const {
    std::ifstream in(dataFolder_ / "data" / "BackgroundTasks" / "registrations.json");
    if (!in) {
        return 0;
    }
    const auto document = nlohmann::json::parse(in, nullptr, false);
    std::size_t count = 0;
    const std::function<void(const nlohmann::json&)> visit = [&](const nlohmann::json& value) {
        if (value.is_object() && value.contains("taskId")) {
            ++count;
        }
        if (value.is_structured()) {
            for (const auto& member : value) {
                visit(member);
            }
        }
    };
    visit(document);
    return count;
}

bool RoadApp::WebViewReleased() const {
    const std::lock_guard lock(mutex_);
    return webView_.expired();
}

std::vector<std::string> RoadApp::Milestones() const {
    const std::lock_guard lock(mutex_);
    return milestones_;
}

}  // namespace Linkdeck::RoadTest
