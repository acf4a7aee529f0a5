/*
 * Connects the worker's task classes to the entry-point table and prepares the bootstrap they
 * share. The shell's installers go into the container ahead of the production ones, and the pipe's
 * listener is kept in a binding that the installer and the container factories hold jointly.
 */
#include "BgTaskHost/WorkerComposition.h"

#include <string>
#include <utility>

#include "BackgroundWork/Tasks/AppServiceTask.h"
#include "BackgroundWork/Tasks/BackgroundTask.h"
#include "BackgroundWork/Tasks/PhoneTask.h"
#include "BackgroundWork/Tasks/PreinstallTask.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"
#include "plat/ioc/TypeName.h"

namespace BgTaskHost {

using plat::appmodel::IBackgroundTaskInstance;

namespace {

// A task class the host runs: a fresh object per activation (which keeps itself alive while
// it runs), made by `make`, named as the task controller registers it.
template <typename TaskClass, typename Make>
void RegisterTaskClass(EntryPointTable& table, Make make) {
    // Activations look the class up by text, so TypeName must yield exactly the name they ask for:
    // ProvideBgAppService, for one, runs kAppServiceTask.
    table.Register(std::string(plat::ioc::TypeName<TaskClass>()),
                   [make = std::move(make)](std::shared_ptr<IBackgroundTaskInstance> instance) {
                       std::shared_ptr<TaskClass> task = make();
                       (void)task->Run(std::move(instance));
                   });
}

}  // namespace

PipeListenerInstaller::PipeListenerInstaller(std::shared_ptr<plat::net::IoService> io,
                                             std::filesystem::path socketPath) {
    binding_->io = std::move(io);
    binding_->socketPath = std::move(socketPath);
}

// Container factories may still hold the binding, so the listener is closed explicitly instead of
// waiting for the last reference to go.
PipeListenerInstaller::~PipeListenerInstaller() {
    std::lock_guard lock(binding_->mutex);
    if (binding_->listener) {
        binding_->listener->Close();
    }
}

void PipeListenerInstaller::Install(plat::ioc::Container& container) {
    // The factory captures the binding, not this, so it stays valid in a container that outlives
    // the installer.
    container.Register(plat::ioc::Component<plat::net::UnixListener>().UsingFactory(
        [binding = binding_](plat::ioc::Resolver&) { return binding->Get(); }));
}

std::shared_ptr<plat::net::UnixListener> PipeListenerInstaller::Listener() {
    return binding_->Get();
}

std::shared_ptr<plat::net::UnixListener> PipeListenerInstaller::Binding::Get() {
    // The lock lets concurrent first callers bind the socket only once. If Create throws, listener
    // stays null and the next call tries again.
    std::lock_guard lock(mutex);
    if (!listener) {
        listener = plat::net::UnixListener::Create(io, socketPath);
    }
    return listener;
}

BackgroundWork::BootstrapSetup WorkerBootstrapSetup(std::vector<std::shared_ptr<plat::ioc::IInstaller>> shell) {
    BackgroundWork::BootstrapSetup setup;
    // Each call builds a new list but hands out the same shell objects, which is how one pipe
    // listener serves successive containers. With shell {A, B} and production {X, Y} the result is
    // A, B, X, Y.
    setup.installers = [shell = std::move(shell)] {
        auto installers = BackgroundWork::BackgroundBootstrap::ProductionInstallers();
        installers.insert(installers.begin(), shell.begin(), shell.end());
        return installers;
    };
    return setup;
}

void RegisterWorkerTasks(EntryPointTable& table, std::shared_ptr<BackgroundWork::BackgroundBootstrap> bootstrap) {
    using namespace BackgroundWork::Tasks;
    // The factory keeps a reference to the bootstrap, so the table keeps it alive and new
    // BackgroundTask and AppServiceTask objects join the same one.
    RegisterTaskClass<BackgroundTask>(table, [bootstrap] {
        BackgroundTask::Dependencies dependencies;
        dependencies.bootstrap = bootstrap;
        return std::make_shared<BackgroundTask>(std::move(dependencies));
    });
    RegisterTaskClass<AppServiceTask>(table, [bootstrap] {
        AppServiceTask::Dependencies dependencies;
        dependencies.bootstrap = bootstrap;
        return std::make_shared<AppServiceTask>(std::move(dependencies));
    });
    // PhoneTask and PreinstallTask are made without the bootstrap.
    RegisterTaskClass<PhoneTask>(table, [] { return std::make_shared<PhoneTask>(); });
    RegisterTaskClass<PreinstallTask>(table, [] { return std::make_shared<PreinstallTask>(); });
}

}  // namespace BgTaskHost
