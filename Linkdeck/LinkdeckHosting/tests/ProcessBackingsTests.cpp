#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "LinkdeckCompanion/Companion.h"
#include "TempFolder.h"
#include "LinkdeckHosting/ProcessBackings.h"
#include "LinkdeckSession/Ipc/Impl/FamilyNameValidator.h"
#include "corepwa/host.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/appmodel/ApiInformation.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/appmodel/FullTrustProcessLauncher.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/appmodel/PackagedFiles.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/ioc/Container.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/phoneline/PhoneLinePlatform.h"
#include "plat/phoneline/PhoneTrigger.h"
#include "plat/registry/FileRegistry.h"

namespace {

namespace fs = std::filesystem;
using LinkdeckHosting::ProcessBackings;
using LinkdeckHosting::ProcessBackingsOptions;

constexpr const char* kHostVariable = "LINKDECK_BACKGROUND_HOST";

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

class ProcessBackingsTest : public ::testing::Test {
protected:
    ProcessBackingsTest() { fs::create_directories(folder_ / "bin" / "package"); }

    [[nodiscard]] ProcessBackingsOptions Options() const {
        ProcessBackingsOptions options;
        options.dataRoot = folder_ / "data";
        options.runtimeDirectory = folder_ / "run";
        options.binaryDirectory = folder_ / "bin";
        options.registryFolder = folder_ / "registry";
        return options;
    }

    plat::appmodel::testing::TempFolder temp_;
    const fs::path& folder_ = temp_.Path();
};

// A simulator of the test's own, answering on `loop`.
LinkdeckHosting::BluetoothBacking SimulatedBacking(plat::EventLoop& loop) {
    LinkdeckHosting::BluetoothBacking given;
    given.context = loop.Context();
    given.rfcomm = plat::bluetooth::LoopbackRfcomm::Create();
    plat::bluetooth::sim::SimPlatformOptions sim;
    sim.Clock = plat::DefaultClock();
    sim.Context = given.context;
    sim.Rfcomm = given.rfcomm;
    given.platform = plat::bluetooth::sim::SimBluetoothPlatform::Create(sim);
    return given;
}

static_assert(LinkdeckCompanion::Companion::kBackgroundHostVariable == std::string_view(kHostVariable));

// While the backings live, the process's slots hold them; afterwards each holds what it held
// before, the environment included.
TEST_F(ProcessBackingsTest, InstallsEverySlotAndRestoresThemNewestFirst) {
    const auto hostBefore = Environment(kHostVariable);
    const auto settingsBefore = plat::appmodel::ApplicationData::LocalSettings();
    const auto tasksBefore = plat::appmodel::BackgroundTaskPlatform::Default();
    const auto bluetoothBefore = plat::bluetooth::Platform();
    const auto linesBefore = plat::phoneline::Platform();
    const auto packageBefore = plat::appmodel::PackagedFiles::Root();
    {
        ProcessBackings backings(Options());
        EXPECT_EQ(plat::appmodel::AppDataPaths::Root(), folder_ / "data");
        EXPECT_EQ(backings.DataRoot(), folder_ / "data");
        EXPECT_EQ(Environment(kHostVariable), (folder_ / "bin" / "bgtaskhost").string());
        EXPECT_EQ(plat::appmodel::PackagedFiles::Root(), folder_ / "bin" / "package");
        EXPECT_EQ(plat::appmodel::BackgroundTaskPlatform::Default(), backings.BackgroundTasks());
        EXPECT_EQ(plat::bluetooth::Platform(), backings.Bluetooth().platform);
        EXPECT_NE(plat::phoneline::Platform(), linesBefore);
        EXPECT_NE(plat::corepwa::host::NewObexServerSession(), nullptr) << "the core's OBEX roles";

        // The settings are the file the other app process reads.
        plat::appmodel::ApplicationData::LocalSettings()->Values()->Insert("probe", std::string("written"));
        std::ifstream file(folder_ / "data" / "Settings" / "settings.json");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("written"), std::string::npos) << text;

        const auto pipe = backings.PipeSettings();
        EXPECT_EQ(pipe.appBinaryDirectory, folder_ / "bin");
        EXPECT_EQ(pipe.backgroundHostPath, (folder_ / "bin" / "bgtaskhost").string());
        EXPECT_EQ(pipe.socketPath, folder_ / "run" / "linkdeck" / "pipe" / "bgtask_pipe_name");
    }
    EXPECT_EQ(Environment(kHostVariable), hostBefore);
    EXPECT_EQ(plat::appmodel::ApplicationData::LocalSettings(), settingsBefore);
    EXPECT_EQ(plat::appmodel::BackgroundTaskPlatform::Default(), tasksBefore);
    EXPECT_EQ(plat::bluetooth::Platform(), bluetoothBefore);
    EXPECT_EQ(plat::phoneline::Platform(), linesBefore);
    EXPECT_EQ(plat::appmodel::PackagedFiles::Root(), packageBefore);
    EXPECT_EQ(plat::corepwa::host::NewObexServerSession(), nullptr);
}

// A test's own Bluetooth platform is the one installed and the one the container hands out
// as the PC's RFCOMM.
TEST_F(ProcessBackingsTest, TakesTheBluetoothPlatformItIsGiven) {
    auto loop = plat::EventLoop::Start("test-bluetooth");
    auto given = SimulatedBacking(*loop);

    auto options = Options();
    options.bluetooth = given;
    ProcessBackings backings(std::move(options));
    EXPECT_EQ(plat::bluetooth::Platform(), given.platform);

    plat::ioc::Container container;
    backings.Installer()->Install(container);
    EXPECT_EQ(container.Resolve<plat::bluetooth::IRfcomm>(), given.rfcomm);
}

// A test's own phone line is the process's, and a call ringing on it starts the phone-trigger
// tasks registered with the backings, as the platform starts them.
TEST_F(ProcessBackingsTest, TheGivenPhoneLineStartsThePhoneTriggerTasks) {
    auto loop = plat::EventLoop::Start("test-bluetooth");
    auto given = SimulatedBacking(*loop);
    given.phoneLine = plat::phoneline::sim::SimPhoneLinePlatform::Create(
        {given.context, given.platform->Store(), plat::DefaultClock()});
    const auto transport = given.phoneLine->AddTransportDevice(plat::Guid::NewGuid());

    auto options = Options();
    options.outOfProcessTasks = false;
    options.bluetooth = given;
    {
        ProcessBackings backings(std::move(options));
        EXPECT_EQ(plat::phoneline::Platform(), given.phoneLine);
        plat::TaskCompletionSource<std::string> started;
        backings.BackgroundTasks()->SetActivationHandler(
            [started](const std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>& run) {
                (void)started.TrySetResult(run->Task()->Name());
            });
        plat::appmodel::BackgroundTaskBuilder builder(backings.BackgroundTasks());
        builder.Name("Incoming");
        builder.SetTrigger(std::make_shared<plat::phoneline::PhoneTrigger>(
            plat::phoneline::PhoneTriggerType::IncomingCallNotification, false));
        ASSERT_NE(builder.Register(), nullptr);
        given.phoneLine->TransportDeviceFromId(transport)->RegisterApp();
        given.phoneLine->SetConnected(transport, true);
        (void)given.phoneLine->Ring("+15550100", "Ann");
        ASSERT_TRUE(started.GetTask().WaitFor(std::chrono::seconds(20)));
        EXPECT_EQ(started.GetTask().Get(), "Incoming");
    }
    EXPECT_NE(plat::phoneline::Platform(), given.phoneLine);
    (void)loop->ShutdownGracefully().WaitFor(std::chrono::seconds(20));
}


TEST_F(ProcessBackingsTest, TheInstallerRegistersTheShellsComponents) {
    ProcessBackings backings(Options());
    plat::ioc::Container container;
    backings.Installer()->Install(container);

    auto registry = std::dynamic_pointer_cast<plat::registry::FileRegistry>(
        container.Resolve<plat::registry::IRegistry>());
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->Folder(), folder_ / "registry");
    EXPECT_NE(std::dynamic_pointer_cast<plat::appmodel::LinuxFullTrustProcessLauncher>(
                  container.Resolve<plat::appmodel::IFullTrustProcessLauncher>()),
              nullptr);
    EXPECT_TRUE(container.Resolve<plat::appmodel::IApiInformation>()->IsApiContractPresent(
        plat::appmodel::LinuxApiInformation::kCallsPhoneContract, 7));
    EXPECT_EQ(container.Resolve<plat::bluetooth::IRfcomm>(), backings.Bluetooth().rfcomm);
    const auto pipe = container.Resolve<LinkdeckSession::Ipc::Impl::BgTaskPipeSettings>();
    EXPECT_EQ(pipe->backgroundHostPath, backings.BackgroundHostPath().string());
    EXPECT_EQ(pipe->socketPath, backings.PipeSettings().socketPath);
    EXPECT_NE(container.Resolve<LinkdeckSession::Ipc::Impl::FamilyNameValidator>(), nullptr);
    container.Dispose();
}

// Without a runtime directory there is no pipe to open and no host to reach.
TEST_F(ProcessBackingsTest, WithoutARuntimeDirectoryThePipeHasNoSocket) {
    auto options = Options();
    options.runtimeDirectory = fs::path();
    ProcessBackings backings(std::move(options));
    EXPECT_EQ(backings.PipeSettings().socketPath, fs::path());
}

}  // namespace
