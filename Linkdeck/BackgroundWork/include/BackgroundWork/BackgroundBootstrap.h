#pragma once

// What the activations of one background task host share: the process-wide set-up
// (configuration, logging, error reporting, the dedicated main dispatcher, the container) made
// by the first activation to arrive, and the process-wide teardown made by the last to leave.
//
// Init and Teardown run one at a time, in arrival order, under one AsyncLock: an activation
// arriving while the last teardown still runs waits for it and then sets everything up afresh,
// so nothing it gets (container, "session started", logger) is disposed under it.
//
// Threads: any. Container work runs on the main dispatcher. The count and the waiters live
// under one mutex that is never held while a waiter is completed.
//
// One per process in production (Instance()); tests make their own with their own set-up.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "BackgroundWork/Settings/IBackgroundStateSettings.h"
#include "Common/Tasks/AsyncLock.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/BackgroundTaskInstance.h"

namespace BackgroundWork {

struct BootstrapSetup {
    // The container's installers, in order (default: the 14 session installers, then
    // Di::Installer, then Di::DesktopAppServiceInstaller).
    std::function<Brindlewave::DI::ClassContainer::Installers()> installers;
    // Run by every activation first (default: the signed configuration; its failure is logged
    // once logging is up and the defaults stay in force).
    std::function<void()> configure;
    // Run by the first activation: the build configuration, the logger ("background." files)
    // and error reporting (headless, no teardown action).
    std::function<void()> initProcess;
    // The worker state shared with the window process (default: over the local settings).
    std::shared_ptr<Settings::IBackgroundStateSettings> settings;
    // This process's id (default: getpid()).
    std::int32_t processId = 0;
};

class BackgroundBootstrap final : public std::enable_shared_from_this<BackgroundBootstrap> {
public:
    static constexpr std::string_view kLogPrefix = "background.";
    static constexpr std::string_view kDispatcherName = "MainThread";

    // The production installers: the 14 session installers, then Di::Installer, then
    // Di::DesktopAppServiceInstaller. A host puts the shell's own before them.
    [[nodiscard]] static Brindlewave::DI::ClassContainer::Installers ProductionInstallers();

    // Empty members of `setup` take their production defaults.
    [[nodiscard]] static std::shared_ptr<BackgroundBootstrap> Create(BootstrapSetup setup = {});
    // The process's own, made with the production set-up on first use.
    [[nodiscard]] static std::shared_ptr<BackgroundBootstrap> Instance();

    // Counts the activation and stores this process's id for the window process; the first
    // activation sets the process up and posts the container build. Completes when the
    // session's container is built; fails with the build's failure (every activation waiting
    // for that build gets it). The activation stays counted either way: its Teardown releases it.
    [[nodiscard]] plat::Task<void> Init(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance);

    // Releases one activation. The last one waits for the session threads, disposes the
    // container, resets "session started", completes every teardown waiter, gives
    // BackgroundTaskPid back (-1) when it still names this process, and then swaps in a
    // discarding logger and disposes the old one. Step failures are logged; it never fails.
    // With nothing counted it does nothing ("already toredown").
    [[nodiscard]] plat::Task<void> Teardown();

    // Completes when every other activation has left: the caller (itself counted) may then
    // answer its peer and run the last Teardown. At once when no other activation is counted.
    // Waiters that are all that is left are released together.
    [[nodiscard]] plat::Task<void> WaitForTeardown();

    // Disposes the container on the main dispatcher, if one is built; a failure is logged and
    // re-raised.
    [[nodiscard]] static plat::Task<void> TeardownContainer();
    // Installs a dedicated main dispatcher unless one is installed already: the task host has
    // no UI thread.
    static void InitDispatcher();

    // Activations counted now.
    [[nodiscard]] std::int64_t RefCount() const;

private:
    explicit BackgroundBootstrap(BootstrapSetup setup);

    // Counts the activation; true for the first, which sets the process up.
    plat::Task<bool> InitLocked(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance);
    plat::Task<void> LastTeardown();
    void PostContainerBuild(plat::TaskCompletionSource<void> sessionStarted);
    // Takes the waiters to release when those left are all waiting; none otherwise.
    [[nodiscard]] std::vector<plat::TaskCompletionSource<void>> TakeWaitersIfOnlyWaitersLeft();
    void GiveBackProcessId();

    const BootstrapSetup setup_;
    Brindlewave::Tasks::AsyncLock lock_;
    mutable std::mutex mutex_;
    std::int64_t count_ = 0;
    std::vector<plat::TaskCompletionSource<void>> waiters_;
    plat::TaskCompletionSource<void> sessionStarted_;
};

}  // namespace BackgroundWork
