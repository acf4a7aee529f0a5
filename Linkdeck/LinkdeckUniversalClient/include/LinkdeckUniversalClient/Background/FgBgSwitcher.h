#pragma once

// Hands the work over between the background worker and the foreground window with its desktop
// companion. When the window goes away it registers the hands-free tasks, tells the companion
// to quit and starts the worker (or only registers the startup worker when the worker may not
// run). When the window comes back it relaunches the companion, waits up to 10,000 ms for the
// app-service connections, then stops the worker and ends its process; on time-out it ends the
// worker's process first, relaunches the companion and waits again without limit.
//
// Start, stop and kill never fail to their caller: each logs its failure at warn.
//
// Threads: any; the object keeps no state of its own. Own it by a std::shared_ptr: every
// operation holds it until it ends.

#include <chrono>
#include <memory>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "LinkdeckPwa/WebObjects/Config/ISettingsUpdater.h"
#include "LinkdeckSession/Background/IBackgroundTaskController.h"
#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"
#include "LinkdeckSession/Handsfree/HandsfreeConfig.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"
#include "LinkdeckSession/Win32IpcUtils/IWin32IpcUtils.h"
#include "LinkdeckUniversalClient/AppService/IDesktopPipeReconnector.h"
#include "LinkdeckUniversalClient/Background/IFgBgSwitcher.h"
#include "LinkdeckUniversalClient/Background/IHandsfreeTaskRegistrator.h"
#include "plat/Cancellation.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckUniversalClient::Background {

class FgBgSwitcher final : public IFgBgSwitcher, public std::enable_shared_from_this<FgBgSwitcher> {
public:
    static constexpr std::chrono::milliseconds kAppServiceTimeout{10000};

    // What the switcher works with. The companion's parts (launcher, process killer,
    // reconnector, the two pipes) exist only in a build with the desktop companion and may be
    // null otherwise; the hands-free registrator and configuration are needed only with
    // Handsfree.
    struct Services {
        std::shared_ptr<LinkdeckSession::Background::IBackgroundTaskController> backgroundManager;
        std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> settingsUpdater;
        std::shared_ptr<IHandsfreeTaskRegistrator> handsfreeTaskRegistrator;
        std::shared_ptr<LinkdeckSession::Handsfree::HandsfreeConfig> handsfreeConfig;
        std::shared_ptr<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher> desktopProcessLauncher;
        std::shared_ptr<LinkdeckSession::Win32IpcUtils::IWin32IpcUtils> win32IpcUtils;
        std::shared_ptr<AppService::IDesktopPipeReconnector> reconnector;
        // "appservice.lifecycle" and "appservice.desktop".
        std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> lifecyclePipe;
        std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> desktopPipe;
        std::shared_ptr<LinkdeckSession::LocalSettings::BuildConfigurationSettings> buildSettings =
            LinkdeckSession::LocalSettings::BuildConfigurationSettings::Instance();
    };

    explicit FgBgSwitcher(Services services);
    // For the container: the controller, the updater, the hands-free registrator and
    // configuration, and, in a
    // build with the desktop companion, its launcher, the process killer, the reconnector and
    // the pipes "appservice.lifecycle" and "appservice.desktop" (from the class factory).
    [[nodiscard]] static std::shared_ptr<FgBgSwitcher> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<void> StartBackgroundTask() override;
    [[nodiscard]] plat::Task<void> StopBackgroundTask() override;
    [[nodiscard]] plat::Task<void> KillBackgroundTaskProcess() override;
    // Completes once "appservice.lifecycle" is connected and, with DesktopProcess, the
    // companion's "appservice.desktop" too; at once without the companion's pipes.
    [[nodiscard]] plat::Task<void> WaitForAppServiceConnection() override;
    [[nodiscard]] plat::Task<void> WaitForSwitchToFgAndLaunchDekstopProcess() override;

private:
    [[nodiscard]] plat::Task<void> WaitForAppServiceConnection(plat::CancellationToken token);
    [[nodiscard]] bool Enabled(LinkdeckPwa::Feature feature) const;
    void Relaunch();

    const Services _services;
};

}  // namespace LinkdeckUniversalClient::Background
