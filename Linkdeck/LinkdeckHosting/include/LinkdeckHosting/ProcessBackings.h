#pragma once

// What each of the app's processes (the window program and the background task host) needs of
// the Linux platform for as long as it runs: the local settings and background-task
// registrations files shared between them, the package's files and strings, the Bluetooth
// platform with the phone line over it, and the native core's OBEX roles. Construct it first
// in main, before any component, and let it go last; it is torn down newest first.
//
// It also names the background task host's executable in the environment
// (Companion::kBackgroundHostVariable), which every process the app starts inherits: construct
// it before threads that read the environment start.
//
// Threads: constructed and destroyed on one thread; the accessors are safe from any.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "LinkdeckSession/Ipc/Impl/Constants.h"
#include "plat/SyncContext.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"
#include "plat/ioc/IInstaller.h"

namespace LinkdeckHosting {

// A Bluetooth platform the process runs on, as a test or a simulated world hands it in.
struct BluetoothBacking {
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> platform;
    // The PC's RFCOMM the platform was made with.
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm;
    // Where the platform delivers its answers; the phone line delivers there too.
    std::shared_ptr<plat::SyncContext> context;
    // The phone line over the platform's device store; null: one made over it.
    std::shared_ptr<plat::phoneline::sim::SimPhoneLinePlatform> phoneLine;
};

struct ProcessBackingsOptions {
    // The data root; unset: AppDataPaths::Root(). A set one overrides it for the whole process.
    std::optional<std::filesystem::path> dataRoot;
    // Where the app's sockets live; unset: $XDG_RUNTIME_DIR (none when that is not absolute);
    // an empty path: none.
    std::optional<std::filesystem::path> runtimeDirectory;
    // The app's executables; empty: the running executable's directory.
    std::filesystem::path binaryDirectory;
    // The packaged files; empty: "package" in the binary directory.
    std::filesystem::path packageRoot;
    // The registry's hive files; empty: FileRegistry::DefaultFolder().
    std::filesystem::path registryFolder;
    // Tasks with an entry point go to the background task host (when there is a runtime
    // directory). The host itself runs them and sets this to false.
    bool outOfProcessTasks = true;
    // Unset: a simulator with no phone, on a loop of its own.
    std::optional<BluetoothBacking> bluetooth;
};

class ProcessBackings {
public:
    // The host's executable name in the binary directory.
    static constexpr std::string_view kBackgroundHostName = "bgtaskhost";

    // Throws what opening the settings file throws (an unreadable data root).
    explicit ProcessBackings(ProcessBackingsOptions options = {});
    ~ProcessBackings();
    ProcessBackings(const ProcessBackings&) = delete;
    ProcessBackings& operator=(const ProcessBackings&) = delete;

    [[nodiscard]] const std::filesystem::path& DataRoot() const noexcept;
    [[nodiscard]] const std::optional<std::filesystem::path>& RuntimeDirectory() const noexcept;
    [[nodiscard]] const std::filesystem::path& BinaryDirectory() const noexcept;
    // "<binary directory>/bgtaskhost".
    [[nodiscard]] std::filesystem::path BackgroundHostPath() const;
    // The background-task pipe's ends, over this process's directories. Without a runtime
    // directory the socket path is empty and the pipe cannot be opened.
    [[nodiscard]] LinkdeckSession::Ipc::Impl::BgTaskPipeSettings PipeSettings() const;

    [[nodiscard]] const std::shared_ptr<plat::appmodel::BackgroundTaskPlatform>& BackgroundTasks() const noexcept;
    [[nodiscard]] const BluetoothBacking& Bluetooth() const noexcept;

    // Registers what the shell supplies to the session's and the worker's components over
    // these backings (see ProcessComponentsInstaller). Install it before the session's
    // installers; the backings must outlive the container.
    [[nodiscard]] std::shared_ptr<plat::ioc::IInstaller> Installer() const;

private:
    // Undoes one step of the set-up.
    using Undo = std::function<void()>;
    void Then(Undo undo);

    void SetUpSettingsAndTasks(const ProcessBackingsOptions& options);
    void SetUpPackage(const ProcessBackingsOptions& options);
    void SetUpBluetooth(std::optional<BluetoothBacking> given);
    void SetUpPhoneLineAndCore();

    std::filesystem::path dataRoot_;
    std::optional<std::filesystem::path> runtimeDirectory_;
    std::filesystem::path binaryDirectory_;
    std::filesystem::path registryFolder_;
    std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> backgroundTasks_;
    BluetoothBacking bluetooth_;
    // Run in reverse order on destruction.
    std::vector<Undo> undo_;
};

}  // namespace LinkdeckHosting
