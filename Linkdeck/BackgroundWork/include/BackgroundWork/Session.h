#pragma once

// The background worker's running session: the administrator's feature watch, the web
// objects, the background script, the desktop companion, the app-service link to it and the
// named-pipe server that receives the window's messages (each handed to the script on the main
// dispatcher).
//
// One per container. Threads: Start, Stop and Teardown on the main dispatcher, one after
// another (the entry points' lock); messages and app-service state changes arrive on the
// pipes' threads. The connectables' time-out and Stop's duration run on the clocks given.
// Own it by a std::shared_ptr: the pipe handlers hold it weakly.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BackgroundWork/ISession.h"
#include "BackgroundWork/JsContainer/IJsController.h"
#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "Common/Ipc/IIpcServer.h"
#include "LinkdeckPwa/WebObjects/App/AppSuspendHandler.h"
#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"
#include "LinkdeckSession/IWebObjectProvider.h"
#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/ioc/Resolver.h"

namespace BackgroundWork {

class Session final : public ISession, public std::enable_shared_from_this<Session> {
public:
    static constexpr std::string_view kRegistryFeaturesFolderPath = "RegistryFeaturesFolderPath";
    static constexpr std::string_view kLaunchArgument = "startup";
    // How long the script may take over its own suspension, and the connectables their
    // disconnection, before the session goes on without them.
    static constexpr std::chrono::milliseconds kSuspendTimeout{3000};
    static constexpr std::chrono::milliseconds kDisconnectTimeout{5000};

    // Starts the feature watch on a folder.
    using RegistryStarter = std::function<void(const std::string& featureFolder)>;

    struct Dependencies {
        RegistryStarter registry;
        std::shared_ptr<LinkdeckSession::IWebObjectProvider> webObjectProvider;
        std::shared_ptr<JsContainer::IJsController> jsController;
        std::shared_ptr<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher> launcher;
        std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> appServicePipe;
        std::shared_ptr<Brindlewave::Ipc::IIpcServer> ipcServer;
        std::shared_ptr<LinkdeckPwa::WebObjects::App::AppSuspendHandler> suspendHandler;
        // Measures Stop; null: the default clock. The time-outs run on the default clock.
        std::shared_ptr<plat::IClock> clock;
    };

    explicit Session(Dependencies dependencies);
    // The dependencies are "registry" (the RegistryWrapper), "webObjectProvider",
    // "jsController", "desktopProcessLauncher", "appServicePipe", "ipcServer" and
    // "suspendHandler".
    [[nodiscard]] static std::shared_ptr<Session> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<void> Start() override;
    [[nodiscard]] plat::Task<void> Stop() override;
    [[nodiscard]] plat::Task<void> Teardown() override;

    // Suspends and halts the script; the web objects are silenced and disconnected between.
    [[nodiscard]] plat::Task<void> StopJs();
    void OnMessageReceived(const plat::ValueSet& message);
    void OnAppServiceStateChanged(bool connected);

private:
    [[nodiscard]] plat::Task<void> DisconnectWebObjects();

    const Dependencies dependencies_;
    // The web objects the script was started with, for StopJs.
    std::optional<plat::jsengine::NativeObjectDictionary> webObjects_;
    plat::EventRegistration<bool> appServiceRegistration_;
    plat::EventRegistration<const plat::ValueSet&> messageRegistration_;
};

}  // namespace BackgroundWork
