#pragma once

// The background worker as this host composes it: the worker's task classes in the
// entry-point table, all joining one bootstrap, whose container gets the shell's components
// (the process backings' installer and the background-task pipe's listener) before the
// bootstrap's production installers. The host has no window: the worker runs headless.

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "BackgroundWork/BackgroundBootstrap.h"
#include "BgTaskHost/EntryPointTable.h"
#include "plat/ioc/IInstaller.h"
#include "plat/net/IoService.h"
#include "plat/net/UnixSockets.h"

namespace BgTaskHost {

// Registers the background-task pipe's listener (plat::net::UnixListener), which the worker's
// named-pipe server accepts on. The listener is bound on first use and kept until this
// installer goes, so the socket stays bound across containers. A second live listener of the pipe (another host) is refused when it is
// bound (what UnixListener::Create throws).
//
// Threads: any.
class PipeListenerInstaller final : public plat::ioc::IInstaller {
public:
    PipeListenerInstaller(std::shared_ptr<plat::net::IoService> io, std::filesystem::path socketPath);
    ~PipeListenerInstaller() override;

    void Install(plat::ioc::Container& container) override;
    // Binds the socket on the first call; the same listener afterwards.
    [[nodiscard]] std::shared_ptr<plat::net::UnixListener> Listener();

private:
    // Shared with the containers' factories.
    struct Binding {
        std::shared_ptr<plat::net::IoService> io;
        std::filesystem::path socketPath;
        std::mutex mutex;
        std::shared_ptr<plat::net::UnixListener> listener;
        [[nodiscard]] std::shared_ptr<plat::net::UnixListener> Get();
    };
    const std::shared_ptr<Binding> binding_ = std::make_shared<Binding>();
};

// The bootstrap's set-up with `shell` installed first, then the production installers; its
// other steps keep their production defaults.
[[nodiscard]] BackgroundWork::BootstrapSetup WorkerBootstrapSetup(
    std::vector<std::shared_ptr<plat::ioc::IInstaller>> shell);

// Registers BackgroundTask and AppServiceTask over `bootstrap`, and PhoneTask and
// PreinstallTask, each under the name the task controller registers it with.
void RegisterWorkerTasks(EntryPointTable& table, std::shared_ptr<BackgroundWork::BackgroundBootstrap> bootstrap);

}  // namespace BgTaskHost
