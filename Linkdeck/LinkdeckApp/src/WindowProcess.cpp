#include "LinkdeckApp/WindowProcess.h"

#include <csignal>
#include <memory>
#include <mutex>
#include <utility>

#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckBtPwa/ScriptClasses.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckSession/Container/Installers.h"
#include "LinkdeckUniversalClient/App.h"
#include "LinkdeckUniversalClient/Container/ShellInstallers.h"
#include "LinkdeckUniversalClient/Program.h"
#include "MilestoneReporter.h"
#include "OverlaidStringResources.h"
#include "WindowComponentsInstaller.h"
#include "WindowProcessWatch.h"
#include "plat/appmodel/Application.h"
#include "plat/appmodel/LinuxApplicationHost.h"
#include "plat/appmodel/PackageFacts.h"
#include "plat/appmodel/ResourceLoader.h"
#include "plat/appmodel/UnixAppServiceTransport.h"
#include "plat/jsengine/ClassRegistry.h"
#include "plat/net/IoService.h"
#include "plat/ui/Window.h"

namespace LinkdeckApp {
namespace {

using plat::appmodel::LinuxApplicationHost;

// The registry takes each class once per process, however often a process composes a window.
void RegisterScriptClassesOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& registry = plat::jsengine::ClassRegistry::Instance();
        LinkdeckPwa::RegisterScriptClasses(registry);
        LinkdeckBtPwa::RegisterScriptClasses(registry);
    });
}

// SIGINT is the user's quit; SIGTERM stays the host's close request.
std::shared_ptr<LinuxApplicationHost> MakeHost(std::vector<std::string> arguments,
                                               std::shared_ptr<detail::MilestoneReporter> reporter) {
    LinuxApplicationHost::Options options;
    options.arguments = std::move(arguments);
    options.onInterrupt = [] {
        if (const auto app = std::dynamic_pointer_cast<LinkdeckUniversalClient::App>(
                plat::appmodel::Application::Current())) {
            app->QuitApp();
        }
    };
    options.onStopSignal = [reporter = std::move(reporter)](int signal) {
        reporter->Report(Milestone::Stopping, signal == SIGINT ? "SIGINT" : "SIGTERM");
    };
    return LinuxApplicationHost::Create(std::move(options));
}

// The window's app services, provided where the app's sockets live; none without a place.
std::shared_ptr<plat::appmodel::UnixAppServiceTransport> MakeTransport(
    const LinkdeckHosting::ProcessBackings& backings, const std::shared_ptr<plat::net::IoService>& io) {
    if (!backings.RuntimeDirectory()) {
        return nullptr;
    }
    return plat::appmodel::UnixAppServiceTransport::Create(
        {*backings.RuntimeDirectory(), std::string(plat::appmodel::PackageFamilyName()), backings.BinaryDirectory(), io});
}

LinkdeckUniversalClient::AppStartup MakeStartup(const LinkdeckHosting::ProcessBackings& backings,
                                                 const std::shared_ptr<plat::net::IoService>& io,
                                                 const std::shared_ptr<detail::WindowProcessWatch>& watch,
                                                 const std::shared_ptr<detail::MilestoneReporter>& reporter) {
    LinkdeckUniversalClient::AppStartup startup;
    startup.sessionInstallers.push_back(backings.Installer());
    const auto& session = LinkdeckSession::Container::Installers::All();
    startup.sessionInstallers.insert(startup.sessionInstallers.end(), session.begin(), session.end());
    startup.shellInstallers = LinkdeckUniversalClient::Container::ShellInstallers();
    detail::WindowComponentsInstaller::Parts parts;
    parts.io = io;
    parts.makeWebView = [watch] { return watch->MakeWebView(); };
    parts.onInstalled = [watch, reporter] {
        watch->WatchCompanion();
        reporter->Report(Milestone::ContainerBuilt);
    };
    startup.shellInstallers.push_back(std::make_shared<detail::WindowComponentsInstaller>(std::move(parts)));
    return startup;
}

}  // namespace

std::string_view ToString(Milestone milestone) {
    switch (milestone) {
        case Milestone::ContainerBuilt:
            return "container built";
        case Milestone::WindowOpen:
            return "window open";
        case Milestone::WebApplicationLoaded:
            return "web application loaded";
        case Milestone::OfflinePageShown:
            return "offline page shown";
        case Milestone::CompanionConnected:
            return "companion connected";
        case Milestone::Stopping:
            return "stopping";
    }
    return "unknown";
}

int RunWindowProcess(WindowProcessOptions options) {
    const auto reporter = std::make_shared<detail::MilestoneReporter>(std::move(options.onMilestone));
    // First: every thread made after it inherits the blocked stop signals.
    const auto host = MakeHost(std::move(options.arguments), reporter);
    const LinkdeckHosting::ProcessBackings backings(std::move(options.backings));
    const plat::appmodel::ScopedStringResources strings(std::make_shared<detail::OverlaidStringResources>(
        plat::appmodel::ResourceLoader::Resources(), std::move(options.strings)));
    RegisterScriptClassesOnce();
    const auto io = plat::net::IoService::Start("linkdeck-io");
    const auto transport = MakeTransport(backings, io);
    if (transport) {
        host->SetAppServices(transport);
    }
    const auto watch = std::make_shared<detail::WindowProcessWatch>(reporter, std::move(options.extraTrustFile),
                                                                    std::move(options.onWebView));
    watch->WatchWindow();

    const int status = LinkdeckUniversalClient::Program::Main(host, MakeStartup(backings, io, watch, reporter));

    // Newest first: the container (when the teardown left it), the application, what lived
    // on the UI thread (this one: the window's pages hold their web views, which end on their
    // thread) and the main dispatcher over its ended loop, then the transport and the I/O
    // service; the backings go last, with this scope.
    watch->Stop();
    Brindlewave::DI::ClassContainer::Unregister();
    plat::appmodel::Application::ResetCurrent();
    (void)plat::ui::Window::SetCurrent(nullptr);
    Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(nullptr);
    if (transport) {
        transport->Close();
        host->SetAppServices(nullptr);  // the transport and its I/O service end with this scope
    }
    return status;
}

}  // namespace LinkdeckApp
