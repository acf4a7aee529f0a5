/*
 * Brings up the process's platform pieces step by step, most of them by replacing a process-wide
 * default. A step hands Then a function that reverses it, and the destructor, or the constructor
 * when a step throws, runs these newest first. The order matters going up as well: the phone line
 * needs the Bluetooth backing and the background tasks that earlier steps stored in members.
 */
#include "LinkdeckHosting/ProcessBackings.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "LinkdeckCompanion/Companion.h"
#include "LinkdeckHosting/ProcessComponentsInstaller.h"
#include "ObexWrapper/CoreObexHost.h"
#include "corepwa/host.h"
#include "plat/Clock.h"
#include "plat/EventLoop.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/appmodel/BackgroundTaskHostClient.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/appmodel/PackagedFiles.h"
#include "plat/appmodel/ResourceLoader.h"
#include "plat/appmodel/UnixAppServiceTransport.h"
#include "plat/phoneline/PhoneLinePlatform.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"

namespace LinkdeckHosting {

namespace fs = std::filesystem;
namespace appmodel = plat::appmodel;
using LinkdeckSession::Ipc::Impl::BgTaskPipeSettings;
using LinkdeckSession::Ipc::Impl::Constants;

namespace {

// Folds "explicitly none" into an unset value, so later code has one test to make: a path of ""
// gives nullopt, while "/run/x" is kept as given.
std::optional<fs::path> RuntimeDirectoryOf(const std::optional<fs::path>& given) {
    if (!given) {
        return appmodel::UnixAppServiceTransport::DefaultRuntimeDirectory();
    }
    return given->empty() ? std::nullopt : given;
}

// Throws if the link cannot be read. That happens in the constructor's initialiser list, before
// there is anything to undo.
fs::path RunningExecutableDirectory() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Sets `name` to `value` and gives back what undoes it.
std::function<void()> SetEnvironment(const std::string& name, const std::string& value) {
    // The text is copied before the variable is changed, as setenv may invalidate the pointer.
    const char* before = std::getenv(name.c_str());
    // Keeps a variable that was not set apart from one set to an empty string, so the undo knows
    // whether to remove it or write it back.
    std::optional<std::string> previous;
    if (before != nullptr) {
        previous = before;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
    return [name, previous] {
        if (previous) {
            ::setenv(name.c_str(), previous->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    };
}

}  // namespace

ProcessBackings::ProcessBackings(ProcessBackingsOptions options)
    : runtimeDirectory_(RuntimeDirectoryOf(options.runtimeDirectory)),
      binaryDirectory_(options.binaryDirectory.empty() ? RunningExecutableDirectory()
                                                       : options.binaryDirectory),
      registryFolder_(options.registryFolder) {
    try {
        // BackgroundHostPath reads binaryDirectory_, which the initialiser list has already
        // filled.
        Then(SetEnvironment(std::string(LinkdeckCompanion::Companion::kBackgroundHostVariable),
                            BackgroundHostPath().string()));
        SetUpSettingsAndTasks(options);
        SetUpPackage(options);
        // Moved from only now, after the steps that read the options by reference.
        SetUpBluetooth(std::move(options.bluetooth));
        SetUpPhoneLineAndCore();
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        for (auto step = undo_.rbegin(); step != undo_.rend(); ++step) {
            (*step)();
        }
        // By now the finished steps are reversed. If the Bluetooth step fails, for example, the
        // package, the tasks, the settings and the environment variable go back in that order.
        throw;
    }
}

// Done in the body, while the members are alive, because several undo functions reach bluetooth_
// and backgroundTasks_ through this.
ProcessBackings::~ProcessBackings() {
    for (auto step = undo_.rbegin(); step != undo_.rend(); ++step) {
        (*step)();
    }
}

// Call it straight after the change it reverses: a later failure undoes just what has been
// recorded here.
void ProcessBackings::Then(Undo undo) {
    undo_.push_back(std::move(undo));
}

void ProcessBackings::SetUpSettingsAndTasks(const ProcessBackingsOptions& options) {
    if (options.dataRoot) {
        auto previous = appmodel::AppDataPaths::SetRootOverride(*options.dataRoot);
        Then([previous = std::move(previous)] { appmodel::AppDataPaths::SetRootOverride(previous); });
    }
    // Read after the override, so the settings and the task registrations below both follow a
    // given data root.
    dataRoot_ = appmodel::AppDataPaths::Root();
    // Shared with the other app process; nothing is written until a component stores something.
    auto previousSettings =
        appmodel::ApplicationData::SetLocalSettings(appmodel::ApplicationData::OpenLocalSettingsFile(dataRoot_));
    Then([previousSettings = std::move(previousSettings)] {
        appmodel::ApplicationData::SetLocalSettings(previousSettings);
    });

    backgroundTasks_ = appmodel::BackgroundTaskPlatform::OpenFile(dataRoot_);
    // Tasks with an entry point run in the background task host, started from the binary
    // directory on demand; without a runtime directory they run in this process.
    if (options.outOfProcessTasks && runtimeDirectory_) {
        backgroundTasks_->SetOutOfProcessHost(
            appmodel::BackgroundTaskHostClient::Create({*runtimeDirectory_, BackgroundHostPath()}));
    }
    auto previousTasks = appmodel::BackgroundTaskPlatform::SetDefault(backgroundTasks_);
    // The previous default returns before this object's own reference is dropped. The phone line,
    // set up later, has by then let go of the tasks.
    Then([this, previousTasks = std::move(previousTasks)] {
        appmodel::BackgroundTaskPlatform::SetDefault(previousTasks);
        backgroundTasks_.reset();
    });
}

// The package root is set before the string resources are made and, as undo runs backwards,
// restored after they are replaced.
void ProcessBackings::SetUpPackage(const ProcessBackingsOptions& options) {
    auto previousRoot = appmodel::PackagedFiles::SetRoot(
        options.packageRoot.empty() ? binaryDirectory_ / "package" : options.packageRoot);
    Then([previousRoot = std::move(previousRoot)] { appmodel::PackagedFiles::SetRoot(previousRoot); });
    auto previousStrings =
        appmodel::ResourceLoader::SetResources(std::make_shared<appmodel::PackagedStringResources>());
    Then([previousStrings = std::move(previousStrings)] {
        appmodel::ResourceLoader::SetResources(previousStrings);
    });
}

void ProcessBackings::SetUpBluetooth(std::optional<BluetoothBacking> given) {
    if (given) {
        bluetooth_ = std::move(*given);
    } else {
        // The simulator answers on a loop of its own, never on the UI thread.
        std::shared_ptr<plat::EventLoop> loop = plat::EventLoop::Start("BluetoothSim");
        // Recorded before the installation's undo and therefore run after it, so the loop still
        // turns while the platform is uninstalled and released. The function holds the loop alive
        // until then.
        Then([loop] { loop->ShutdownGracefully().Wait(); });
        bluetooth_.context = loop->Context();
        bluetooth_.rfcomm = plat::bluetooth::LoopbackRfcomm::Create();
        plat::bluetooth::sim::SimPlatformOptions sim;
        sim.Clock = plat::DefaultClock();
        sim.Context = bluetooth_.context;
        sim.Rfcomm = bluetooth_.rfcomm;
        bluetooth_.platform = plat::bluetooth::sim::SimBluetoothPlatform::Create(std::move(sim));
    }
    // Held in a shared pointer because std::function needs a copyable callable, which a captured
    // unique_ptr would prevent.
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform::Installation> installed =
        bluetooth_.platform->Install();
    Then([this, installed]() mutable {
        // The installation ends first, while bluetooth_ still holds its platform.
        installed.reset();
        bluetooth_ = {};
    });
}

// Needs bluetooth_ and backgroundTasks_ in place. A phone line made here delivers on the
// platform's context and shares its device store, so both work from the same devices.
void ProcessBackings::SetUpPhoneLineAndCore() {
    if (!bluetooth_.phoneLine) {
        bluetooth_.phoneLine = plat::phoneline::sim::SimPhoneLinePlatform::Create(
            {bluetooth_.context, bluetooth_.platform->Store(), plat::DefaultClock()});
    }
    // As the platform does, a call's notices start the phone-trigger tasks registered here.
    bluetooth_.phoneLine->FireTriggerTasksOn(backgroundTasks_);
    auto previousLines = plat::phoneline::SetPlatform(bluetooth_.phoneLine);
    Then([this, previousLines = std::move(previousLines)] {
        plat::phoneline::SetPlatform(previousLines);
        // A phone line handed in by the caller can outlive this object, so it must not go on
        // starting tasks here. bluetooth_ is still filled, as its undo runs later.
        bluetooth_.phoneLine->FireTriggerTasksOn(nullptr);
    });
    // The core's sessions take their devices and RFCOMM from the process's container.
    ObexWrapper::RegisterCoreObexHost();
    // The last step recorded and the first undone: an empty host takes over before the phone line
    // and Bluetooth go away.
    Then([] { plat::corepwa::host::RegisterObexHost({}); });
}

const fs::path& ProcessBackings::DataRoot() const noexcept {
    return dataRoot_;
}

const std::optional<fs::path>& ProcessBackings::RuntimeDirectory() const noexcept {
    return runtimeDirectory_;
}

const fs::path& ProcessBackings::BinaryDirectory() const noexcept {
    return binaryDirectory_;
}

fs::path ProcessBackings::BackgroundHostPath() const {
    return binaryDirectory_ / kBackgroundHostName;
}

// The host path goes in as a string built by the same function that names the executable in the
// environment, so the two agree.
BgTaskPipeSettings ProcessBackings::PipeSettings() const {
    return {binaryDirectory_, BackgroundHostPath().string(),
            runtimeDirectory_ ? Constants::PipeSocketPath(*runtimeDirectory_) : fs::path()};
}

const std::shared_ptr<appmodel::BackgroundTaskPlatform>& ProcessBackings::BackgroundTasks() const noexcept {
    return backgroundTasks_;
}

const BluetoothBacking& ProcessBackings::Bluetooth() const noexcept {
    return bluetooth_;
}

std::shared_ptr<plat::ioc::IInstaller> ProcessBackings::Installer() const {
    // The values are matched to the fields of Parts by position, so a change in their order there
    // has to be made here too.
    return std::make_shared<ProcessComponentsInstaller>(
        ProcessComponentsInstaller::Parts{binaryDirectory_, bluetooth_.rfcomm, PipeSettings(), registryFolder_});
}

}  // namespace LinkdeckHosting
