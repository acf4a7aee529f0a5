#pragma once

// The entry point of app-service activations: keeps the activation with the class-wide keeper,
// joins the process's bootstrap, opens the worker's app service and hands the connection to its
// consumer. A teardown request ("die") or a suspend already requested releases the keeper; the
// release waits until every other activation has left, answers "die" = "ok", runs the last
// teardown and only then lets the activation end.
//
// One per activation: Run once. Threads: Run on the activation's thread; the service is opened
// on the main dispatcher; releases and suspend requests arrive on platform threads. Own it by a
// std::shared_ptr (its work holds it).

#include <memory>
#include <mutex>
#include <string>

#include "BackgroundWork/BackgroundBootstrap.h"
#include "BackgroundWork/TeardownRequestListener.h"
#include "CommonUniversal/Background/BackgroundTaskKeeper.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/appmodel/BackgroundTaskInstance.h"

namespace BackgroundWork::Tasks {

class AppServiceTask final : public std::enable_shared_from_this<AppServiceTask> {
public:
    struct Dependencies {
        // Each left null takes the process's own: the bootstrap's and the listener's
        // instances, the keeper shared by every app-service task.
        std::shared_ptr<BackgroundBootstrap> bootstrap;
        std::shared_ptr<TeardownRequestListener> listener;
        std::shared_ptr<Brindlewave::Background::BackgroundTaskKeeper> keeper;
    };

    explicit AppServiceTask(Dependencies dependencies = {});

    // The entry point. Returns at its first wait; the task it gives fails when the bootstrap
    // failed or the service could not be opened, after the activation was let go.
    plat::Task<void> Run(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance);

    plat::Task<void> OnReleasingTask(std::shared_ptr<Brindlewave::Background::BackgroundTaskKeeperDeferral> deferral);
    plat::Task<void> HandleSystemSuspend();
    plat::Task<void> Teardown();

private:
    [[nodiscard]] plat::Task<void> OpenService(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance);
    void Unsubscribe();
    void LetGo();

    const std::string tag_;
    const std::shared_ptr<BackgroundBootstrap> bootstrap_;
    const std::shared_ptr<TeardownRequestListener> listener_;
    const std::shared_ptr<Brindlewave::Background::BackgroundTaskKeeper> keeper_;

    std::mutex mutex_;
    plat::EventToken releasingToken_;
    plat::EventToken suspendToken_;
    // The task keeps itself from Run until its release has let the activation end.
    std::shared_ptr<AppServiceTask> keepAlive_;
};

}  // namespace BackgroundWork::Tasks
