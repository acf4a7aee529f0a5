#pragma once

// The window's start-up chain. Init runs, in order: the extended execution, the app's data
// folders, the main dispatcher, the UI, the administrator's feature switches, the welcome
// toast's switch-off (the user has opened the app), the app-service starters and the desktop
// pipe's reconnector, the trigger tasks, the push and toast handlers, and last the switch from
// the background worker to the window (which also launches the companion). CancelInit makes
// the running or next Init fail with plat::OperationCanceledException before its next step; a
// step in flight is abandoned.
//
// TearDown brings the UI down, hands over to the background worker (not quitting) or tells the
// companion to quit (quitting), disposes the reconnector, destroys the container and then
// quits the dedicated dispatchers: gracefully, then at once after a bound. It runs once; the
// uncaught-exception road may call it while another call runs, so it takes no lock and a
// second call returns at once. A failing teardown step is logged and the next one runs.
//
// Threads: Init, CancelInit, Suspend and Resume on the UI thread; TearDown from any thread.
// Own it by a std::shared_ptr.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "LinkdeckUniversalClient/LifeCycle/IForegroundInitializer.h"
#include "plat/Cancellation.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckUniversalClient::LifeCycle {

class ForegroundInitializer final : public IForegroundInitializer,
                                    public std::enable_shared_from_this<ForegroundInitializer> {
public:
    using SyncStep = std::function<void()>;
    using AsyncStep = std::function<plat::Task<void>()>;
    using Dispatchers = std::vector<std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher>>;

    // What the chain does at each step; the container's are made by ContainerSteps.
    struct Steps {
        AsyncStep requestExtendedExecution;
        SyncStep initStorage;
        SyncStep initMainDispatcher;
        AsyncStep initUi;
        SyncStep startRegistry;
        SyncStep disableWelcomeToast;
        SyncStep startAppServices;  // the starters and the reconnector
        AsyncStep registerTriggerTasks;  // the foreground tasks, then the common ones
        SyncStep initTaskHandlers;  // the push chain, then the toast chain
        AsyncStep switchToForeground;
        std::function<plat::Task<void>(plat::Duration)> suspend;
        AsyncStep resume;
        AsyncStep tearDownUi;
        AsyncStep startBackgroundTask;
        AsyncStep tellCompanionToQuit;
        SyncStep disposeReconnector;
        std::function<Dispatchers()> dedicatedDispatchers;
    };

    static constexpr std::chrono::seconds kDispatcherQuitBound{1};

    explicit ForegroundInitializer(Steps steps, plat::Duration dispatcherQuitBound = kDispatcherQuitBound);
    // For the container: the steps over the process's components, each resolved when used.
    [[nodiscard]] static std::shared_ptr<ForegroundInitializer> Create(plat::ioc::Resolver& resolver);
    [[nodiscard]] static Steps ContainerSteps();

    // Runs the chain once: a later call after a complete chain does nothing, one after a
    // failed step resumes at that step.
    [[nodiscard]] plat::Task<void> Init(std::shared_ptr<plat::appmodel::SplashScreen> splash) override;
    void CancelInit() override;
    // A failure of the suspension is logged, never passed on.
    [[nodiscard]] plat::Task<void> Suspend(plat::Duration budget) override;
    [[nodiscard]] plat::Task<void> Resume() override;
    [[nodiscard]] plat::Task<void> TearDown(bool quitting, std::function<void()> destroyContainer) override;

private:
    [[nodiscard]] plat::Task<void> QuitDispatchers();

    const Steps _steps;
    const plat::Duration _dispatcherQuitBound;
    plat::CancellationTokenSource _cancel;
    std::size_t _stepsDone = 0;
    std::atomic<bool> _tornDown{false};
};

}  // namespace LinkdeckUniversalClient::LifeCycle
