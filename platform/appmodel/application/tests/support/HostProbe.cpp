// A small program over the Linux application host, for the host's tests. It prints one line
// for each thing the host delivers ("launched <arguments>", "close requested", "suspending")
// and, with "--hold-suspension" among its arguments, never completes its suspension. With
// LINKDECK_PROBE_RUNTIME_DIR set, it provides the window's app services there and prints
// "background <service>" for each connection. Each stop signal prints "stop signal <number>"
// first. With "--late-tasks", it installs its background-task platform only after the host
// is made, as the app's start-up does, and fires an in-process task once launched.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plat/appmodel/Application.h"
#include "plat/appmodel/AppServiceConnection.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/appmodel/BackgroundTriggers.h"
#include "plat/appmodel/LinuxApplicationHost.h"
#include "plat/net/IoService.h"
#include "plat/ui/SystemNavigationManagerPreview.h"

namespace {

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class ProbeApp final : public plat::appmodel::Application {
public:
    ProbeApp(bool holdSuspension, bool lateTasks) : lateTasks_(lateTasks) {
        Suspending.Add([this, holdSuspension](const SuspendingArgs& args) {
            Print("suspending");
            if (holdSuspension) {
                held_ = args->SuspendingOperation().GetDeferral();
            }
        });
        plat::ui::SystemNavigationManagerPreview::GetForCurrentView()->CloseRequested.Add(
            [](const plat::ui::SystemNavigationManagerPreview::CloseRequestedArgs&) { Print("close requested"); });
    }

    void OnLaunched(std::shared_ptr<plat::appmodel::LaunchActivatedEventArgs> args) override {
        Print("launched " + args->Arguments());
        if (lateTasks_) {
            (void)plat::appmodel::BackgroundTaskPlatform::Default()->FireSystemTrigger(
                plat::appmodel::SystemTriggerType::InternetAvailable);
        }
    }

    void OnBackgroundActivated(std::shared_ptr<plat::appmodel::BackgroundActivatedEventArgs> args) override {
        const auto details = std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(
            args->TaskInstance()->TriggerDetails());
        Print("background " + (details ? details->Name() : std::string("task")));
    }

private:
    const bool lateTasks_;
    std::shared_ptr<plat::appmodel::Deferral> held_;
};

}  // namespace

int main(int argc, char** argv) {
    plat::appmodel::LinuxApplicationHost::Options options;
    bool hold = false;
    bool lateTasks = false;
    for (int i = 1; i < argc; ++i) {
        options.arguments.emplace_back(argv[i]);
        hold = hold || options.arguments.back() == "--hold-suspension";
        lateTasks = lateTasks || options.arguments.back() == "--late-tasks";
    }
    options.onStopSignal = [](int signal) { Print("stop signal " + std::to_string(signal)); };
    options.suspensionDeadline = std::chrono::milliseconds(hold ? 300 : 5000);
    auto host = plat::appmodel::LinuxApplicationHost::Create(std::move(options));
    if (lateTasks) {
        const auto tasks = plat::appmodel::BackgroundTaskPlatform::CreateInMemory();
        plat::appmodel::BackgroundTaskBuilder builder(tasks);
        builder.Name("late");
        builder.SetTrigger(std::make_shared<plat::appmodel::SystemTrigger>(
            plat::appmodel::SystemTriggerType::InternetAvailable, false));
        (void)builder.Register();
        (void)plat::appmodel::BackgroundTaskPlatform::SetDefault(tasks);
    }
    std::shared_ptr<plat::net::IoService> io;
    if (const char* runtime = std::getenv("LINKDECK_PROBE_RUNTIME_DIR"); runtime != nullptr) {
        io = plat::net::IoService::Start();
        host->SetAppServices(plat::appmodel::UnixAppServiceTransport::Create(
            {runtime, "probe.family", std::filesystem::path(argv[0]).parent_path(), io}));
    }
    const int status = plat::appmodel::Application::Start(host, [hold, lateTasks] { return std::make_shared<ProbeApp>(hold, lateTasks); });
    plat::appmodel::Application::ResetCurrent();
    return status;
}
