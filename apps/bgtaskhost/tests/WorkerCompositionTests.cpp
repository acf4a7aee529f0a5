#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BackgroundWork/AppService/IDesktopAppServiceStarter.h"
#include "BackgroundWork/BackgroundBootstrap.h"
#include "BackgroundWork/ISession.h"
#include "BgTaskHost/EntryPointTable.h"
#include "TempFolder.h"

#include "BgTaskHost/WorkerComposition.h"
#include "Common/Patterns/Singleton.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"
#include "LinkdeckHosting/ProcessBackings.h"
#include "LinkdeckSession/DesktopProcess/TrayIconEventHandler.h"
#include "LinkdeckSession/Ipc/Interfaces/IPipeServerValidator.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/ioc/Container.h"

namespace BgTaskHost {
namespace {

namespace fs = std::filesystem;

using plat::appmodel::testing::TempFolder;

TEST(WorkerCompositionTest, TheTableNamesEveryWorkerTaskClass) {
    EntryPointTable table;
    RegisterWorkerTasks(table, BackgroundWork::BackgroundBootstrap::Create());
    for (const auto name : {EntryPointTable::kBackgroundTask, EntryPointTable::kAppServiceTask,
                            EntryPointTable::kPhoneTask, EntryPointTable::kPreinstallTask}) {
        EXPECT_TRUE(table.Contains(name)) << name;
    }
}

// The pipe's socket is bound once, when a container first asks, and stays bound until the
// installer goes (containers come and go with the host's activations).
TEST(WorkerCompositionTest, ThePipeListenerOutlivesTheContainersThatResolveIt) {
    TempFolder folder;
    const auto socket = folder.Path() / "linkdeck" / "pipe" / "bgtask_pipe_name";
    auto io = plat::net::IoService::Start("worker-io");
    auto installer = std::make_shared<PipeListenerInstaller>(io, socket);
    EXPECT_FALSE(fs::exists(socket)) << "bound on first use only";
    std::shared_ptr<plat::net::UnixListener> first;
    {
        plat::ioc::Container container;
        installer->Install(container);
        first = container.Resolve<plat::net::UnixListener>();
        container.Dispose();
    }
    plat::ioc::Container second;
    installer->Install(second);
    EXPECT_EQ(second.Resolve<plat::net::UnixListener>(), first);
    EXPECT_TRUE(fs::exists(socket));
    second.Dispose();
    installer.reset();
    EXPECT_FALSE(fs::exists(socket)) << "closed with the installer";
}

// With the shell's installers in front of the production ones, every component the worker's
// entry points and session resolve is found: nothing is left for a test to fake.
TEST(WorkerCompositionTest, TheWorkersContainerResolvesOverTheProcessBackings) {
    TempFolder folder;
    fs::create_directories(folder.Path() / "bin" / "package");
    LinkdeckHosting::ProcessBackingsOptions options;
    options.dataRoot = folder.Path() / "data";
    options.runtimeDirectory = folder.Path() / "run";
    options.binaryDirectory = folder.Path() / "bin";
    options.registryFolder = folder.Path() / "registry";
    options.outOfProcessTasks = false;
    LinkdeckHosting::ProcessBackings backings(std::move(options));
    auto io = plat::net::IoService::Start("worker-io");
    auto pipe = std::make_shared<PipeListenerInstaller>(io, backings.PipeSettings().socketPath);

    const auto setup = WorkerBootstrapSetup({backings.Installer(), pipe});
    const auto installers = setup.installers();
    const auto production = BackgroundWork::BackgroundBootstrap::ProductionInstallers();
    ASSERT_EQ(installers.size(), production.size() + 2);
    EXPECT_EQ(installers[1], pipe);

    // As the bootstrap's first activation sets the process up before the build.
    auto config = std::make_shared<LinkdeckSession::Configuration::BuildConfig>();
    config->Init(LinkdeckSession::Configuration::BuildConfig::Instance()->CurrentFlavor(), true, "", true);
    Brindlewave::Patterns::Singleton<LinkdeckSession::Configuration::BuildConfig>::SetInstance(std::move(config));
    LinkdeckSession::LocalSettings::BuildConfigurationSettings().SetUrl("https://app.invalid/");

    using Brindlewave::DI::ClassContainer;
    auto ui = plat::EventLoop::Start("MainThread");
    auto onUi = [&ui](auto work) {
        plat::TaskCompletionSource<void> done;
        ui->Post([&] {
            try {
                work();
                done.SetResult();
            } catch (...) {
                done.SetException(std::current_exception());
            }
        });
        ASSERT_TRUE(done.GetTask().WaitFor(std::chrono::seconds(60)));
        done.GetTask().Get();
    };
    onUi([&] {
        ClassContainer::Unregister();
        ClassContainer::Register(installers);
        EXPECT_NO_THROW((void)ClassContainer::Resolve<BackgroundWork::ISession>());
        EXPECT_NO_THROW((void)ClassContainer::Resolve<BackgroundWork::AppService::IDesktopAppServiceStarter>());
        EXPECT_NO_THROW((void)ClassContainer::Resolve<plat::net::UnixListener>());
        // What the session builds later, when it starts: the pipe server's peer check, and the
        // web objects that talk to the companion.
        EXPECT_NO_THROW((void)ClassContainer::Resolve<LinkdeckSession::Ipc::Interfaces::IPipeServerValidator>());
        EXPECT_NO_THROW((void)ClassContainer::Resolve<LinkdeckSession::DesktopProcess::TrayIconEventHandler>());
        ClassContainer::Unregister();
    });
    Brindlewave::Patterns::Singleton<LinkdeckSession::Configuration::BuildConfig>::SetInstance(
        std::make_shared<LinkdeckSession::Configuration::BuildConfig>());
}

}  // namespace
}  // namespace BgTaskHost
