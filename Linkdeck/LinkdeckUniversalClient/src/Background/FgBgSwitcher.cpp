#include "LinkdeckUniversalClient/Background/FgBgSwitcher.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "Common/Factory/IClassFactory.h"
#include "Common/Ipc/IpcExtensions.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/DesktopProcess/DesktopProcessLauncher.h"
#include "LinkdeckUniversalClient/Container/b.h"
#include "plat/Exception.h"

namespace LinkdeckUniversalClient::Background {

using Brindlewave::Ipc::IIpcConnectableDuplexPipe;
using Brindlewave::Ipc::IpcExtensions;
using Brindlewave::Tasks::TaskCancellationExtensions;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using LinkdeckPwa::Feature;

namespace {

constexpr std::string_view kSwitchMember = "WaitForSwitchToFgAndLaunchDekstopProcess";

std::string Cause(std::string_view what, const std::exception& e) {
    return "failed " + std::string(what) + ", cause: '" + e.what() + "'";
}

}  // namespace

FgBgSwitcher::FgBgSwitcher(Services services) : _services(std::move(services)) {}

std::shared_ptr<FgBgSwitcher> FgBgSwitcher::Create(plat::ioc::Resolver& resolver) {
    Services services;
    services.backgroundManager =
        resolver.Component<LinkdeckSession::Background::IBackgroundTaskController>("backgroundManager");
    services.settingsUpdater = resolver.Component<LinkdeckPwa::WebObjects::Config::ISettingsUpdater>("settingsUpdater");
    services.handsfreeTaskRegistrator = resolver.Component<IHandsfreeTaskRegistrator>("handsfreeTaskRegistrator");
    services.handsfreeConfig = resolver.Component<LinkdeckSession::Handsfree::HandsfreeConfig>("handsfreeConfig");
    if (LinkdeckSession::Configuration::BuildConfig::Instance()->HasFeature(Feature::DesktopProcess)) {
        services.desktopProcessLauncher =
            resolver.Component<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher>("desktopProcessLauncher");
        services.win32IpcUtils = resolver.Component<LinkdeckSession::Win32IpcUtils::IWin32IpcUtils>("win32IpcUtils");
        services.reconnector = resolver.Component<AppService::IDesktopPipeReconnector>("reconnector");
        // Two pipes of one service type: by name, from the factory.
        const auto factory = resolver.Component<Brindlewave::Factory::IClassFactory>("factory");
        services.lifecyclePipe = factory->Resolve<IIpcConnectableDuplexPipe>(Container::b::AppServiceLifecycle);
        services.desktopPipe = factory->Resolve<IIpcConnectableDuplexPipe>(Container::b::AppServiceDesktop);
    }
    return std::make_shared<FgBgSwitcher>(std::move(services));
}

bool FgBgSwitcher::Enabled(Feature feature) const {
    return _services.settingsUpdater->IsFeatureEnabled(feature);
}

plat::Task<void> FgBgSwitcher::StartBackgroundTask() {
    const auto self = shared_from_this();
    Logger::LogFunction("StartBackgroundTask");
    try {
        const bool worker = Enabled(Feature::BackgroundWorker);
        if (Enabled(Feature::Handsfree)) {
            co_await _services.handsfreeTaskRegistrator->RegisterHandsfreeTasks(_services.handsfreeConfig->UseCallApi());
        }
        if (Enabled(Feature::DesktopProcess) && _services.desktopProcessLauncher) {
            Logger::Log("Tell the desktop process to quit and continue tear down.", "StartBackgroundTask");
            co_await _services.desktopProcessLauncher->LaunchAsync(
                std::string(LinkdeckSession::DesktopProcess::DesktopProcessLauncher::PARAMETER_GROUPID_QUIT));
        }
        if (worker && _services.buildSettings->BackgroundApproved()) {
            co_await _services.backgroundManager->Start();
        } else {
            Logger::Log("Background worker is disabled. Do not start BG task, but do try register startup task.",
                        "StartBackgroundTask");
            (void)co_await _services.backgroundManager->RegisterStartupTaskSafely();
        }
    } catch (const std::exception& e) {
        Logger::Log(level_enum::warn, Cause("starting background worker", e), "StartBackgroundTask");
    }
}

plat::Task<void> FgBgSwitcher::StopBackgroundTask() {
    const auto self = shared_from_this();
    try {
        if (Enabled(Feature::BackgroundWorker)) {
            co_await _services.backgroundManager->Stop();
        }
    } catch (const std::exception& e) {
        Logger::Log(level_enum::warn, Cause("stopping background worker", e), "StopBackgroundTask");
    }
}

plat::Task<void> FgBgSwitcher::KillBackgroundTaskProcess() {
    const auto self = shared_from_this();
    try {
        if (Enabled(Feature::BackgroundWorker)) {
            const std::int32_t pid = co_await _services.backgroundManager->GetProcessId();
            if (!_services.win32IpcUtils) {
                throw plat::InvalidOperationException("no desktop companion to end the process");
            }
            co_await _services.win32IpcUtils->KillProcess(pid);
        }
    } catch (const std::exception& e) {
        Logger::Log(level_enum::warn, Cause("killing background worker process", e),
                    "KillBackgroundTaskProcess");
    }
}

plat::Task<void> FgBgSwitcher::WaitForAppServiceConnection() {
    return WaitForAppServiceConnection(plat::CancellationToken::None());
}

plat::Task<void> FgBgSwitcher::WaitForAppServiceConnection(plat::CancellationToken token) {
    const auto self = shared_from_this();
    if (_services.lifecyclePipe) {
        co_await IpcExtensions::WaitForConnection(_services.lifecyclePipe, token);
    }
    if (Enabled(Feature::DesktopProcess) && _services.desktopPipe) {
        co_await IpcExtensions::WaitForConnection(_services.desktopPipe, token);
    }
}

void FgBgSwitcher::Relaunch() {
    if (!_services.reconnector) {
        return;
    }
    _services.reconnector->Cancel();
    _services.reconnector->Reconnect();
}

plat::Task<void> FgBgSwitcher::WaitForSwitchToFgAndLaunchDekstopProcess() {
    const auto self = shared_from_this();
    Logger::LogFunction(kSwitchMember);
    if (Enabled(Feature::DesktopProcess)) {
        Relaunch();
        Logger::Log("after initiating desktop process launch, before waiting for app service connection",
                    kSwitchMember);
    }
    bool timedOut = false;
    // Ends the first wait's subscriptions when the time-out abandons it.
    plat::CancellationTokenSource firstWait;
    try {
        co_await TaskCancellationExtensions::TimeoutAfter(WaitForAppServiceConnection(firstWait.Token()),
                                                          kAppServiceTimeout);
    } catch (const plat::TimeoutException&) {
        timedOut = true;
    }
    firstWait.Cancel();
    if (!timedOut) {
        Logger::Log("after wait for app service, before stop bg task", kSwitchMember);
        co_await StopBackgroundTask();
        Logger::Log("after stop background task, before bg task process kill", kSwitchMember);
        co_await KillBackgroundTaskProcess();
    } else {
        Logger::Log("got a timeout after waiting for app service - trying to recover by killing bg task",
                    kSwitchMember);
        co_await KillBackgroundTaskProcess();
        Logger::Log("reconnecting desktop process", kSwitchMember);
        Relaunch();
        Logger::Log("before waiting for app service once more - might have released win32 procedure", kSwitchMember);
        co_await WaitForAppServiceConnection();
        Logger::Log("after app service", kSwitchMember);
    }
    Logger::Log("done", kSwitchMember);
}

}  // namespace LinkdeckUniversalClient::Background
