#pragma once

// The entry point of the application-trigger workers "StartupWorker" and "AppCloseWorker":
// keeps its activation alive with a deferral, joins the process's bootstrap, starts the
// background session and, on cancellation, a teardown request or a suspend already requested,
// tears everything down and lets the activation end.
//
// One per activation: Run once. Teardown may be entered from several places (the startup
// check, a start failure, a cancellation, a suspend request); only the first releases the
// bootstrap, and the kept deferral completes once.
//
// Threads: Run on the activation's thread; the session is started and stopped on the main
// dispatcher under the task's AsyncLock; cancellations and suspend requests arrive on platform
// threads. Own it by a std::shared_ptr (its work holds it).

#include <memory>
#include <mutex>
#include <string>

#include "BackgroundWork/BackgroundBootstrap.h"
#include "BackgroundWork/ISession.h"
#include "BackgroundWork/Settings/IBackgroundStateSettings.h"
#include "BackgroundWork/StartupHandler.h"
#include "BackgroundWork/TeardownRequestListener.h"
#include "Common/Tasks/AsyncLock.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/appmodel/BackgroundTaskInstance.h"

namespace BackgroundWork::Tasks {

class BackgroundTask final : public std::enable_shared_from_this<BackgroundTask> {
public:
    static constexpr std::string_view kStartupFailed = "startup failed";

    struct Dependencies {
        // Each left null takes the process's own: the bootstrap's and the listener's
        // instances, the worker state over the local settings (shared by every task), a
        // startup handler of the task's own.
        std::shared_ptr<BackgroundBootstrap> bootstrap;
        std::shared_ptr<TeardownRequestListener> listener;
        std::shared_ptr<Settings::IBackgroundStateSettings> settings;
        std::shared_ptr<StartupHandler> startupHandler;
    };

    explicit BackgroundTask(Dependencies dependencies = {});

    // The entry point. Returns at its first wait; the task it gives fails with "startup
    // failed" (after the teardown) when the set-up or the session's start failed.
    plat::Task<void> Run(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance);

    plat::Task<void> Init(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance);
    plat::Task<void> Teardown();
    void TaskInstance_Canceled(const plat::appmodel::IBackgroundTaskInstance& sender,
                               plat::appmodel::BackgroundTaskCancellationReason reason);
    // Runs the teardown on the thread pool, never on the listener's thread.
    void HandleSystemSuspend();

private:
    [[nodiscard]] plat::Task<void> StartSession();
    // Stops and then tears down the running session, if the container holds one.
    [[nodiscard]] plat::Task<void> StopSession();
    [[nodiscard]] bool TakeInitialized();
    void SetTaskStateSafely(bool active);
    void CompleteKeptDeferral();

    const std::string tag_;
    const std::shared_ptr<BackgroundBootstrap> bootstrap_;
    const std::shared_ptr<TeardownRequestListener> listener_;
    const std::shared_ptr<Settings::IBackgroundStateSettings> settings_;
    const std::shared_ptr<StartupHandler> startupHandler_;
    Brindlewave::Tasks::AsyncLock lock_;

    mutable std::mutex mutex_;
    std::string taskName_;
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> keptDeferral_;
    bool initialized_ = false;
    plat::EventToken canceledToken_;
    plat::EventToken suspendToken_;
    // The task keeps itself from Run until its teardown has let the activation end, as the
    // platform keeps a running task's object.
    std::shared_ptr<BackgroundTask> keepAlive_;
};

}  // namespace BackgroundWork::Tasks
