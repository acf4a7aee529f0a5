// A small program over the Linux application host, for the host's tests. It prints one line
// for each thing the host delivers ("launched <arguments>", "close requested", "suspending")
// and, with "--hold-suspension" among its arguments, never completes its suspension. With
// LINKDECK_PROBE_RUNTIME_DIR set, it provides the window's app services there and prints
// "background <service>" for each connection.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plat/appmodel/Application.h"
#include "plat/appmodel/AppServiceConnection.h"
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
    explicit ProbeApp(bool holdSuspension) {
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
    }

    void OnBackgroundActivated(std::shared_ptr<plat::appmodel::BackgroundActivatedEventArgs> args) override {
        const auto details = std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(
            args->TaskInstance()->TriggerDetails());
        Print("background " + (details ? details->Name() : std::string("task")));
    }

private:
    std::shared_ptr<plat::appmodel::Deferral> held_;
};

}  // namespace

int main(int argc, char** argv) {
    plat::appmodel::LinuxApplicationHost::Options options;
    bool hold = false;
    for (int i = 1; i < argc; ++i) {
        options.arguments.emplace_back(argv[i]);
        hold = hold || options.arguments.back() == "--hold-suspension";
    }
    options.suspensionDeadline = std::chrono::milliseconds(hold ? 300 : 5000);
    auto host = plat::appmodel::LinuxApplicationHost::Create(std::move(options));
    std::shared_ptr<plat::net::IoService> io;
    if (const char* runtime = std::getenv("LINKDECK_PROBE_RUNTIME_DIR"); runtime != nullptr) {
        io = plat::net::IoService::Start();
        host->SetAppServices(plat::appmodel::UnixAppServiceTransport::Create(
            {runtime, "probe.family", std::filesystem::path(argv[0]).parent_path(), io}));
    }
    const int status = plat::appmodel::Application::Start(host, [hold] { return std::make_shared<ProbeApp>(hold); });
    plat::appmodel::Application::ResetCurrent();
    return status;
}
