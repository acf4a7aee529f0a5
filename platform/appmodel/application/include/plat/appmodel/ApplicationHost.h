#pragma once

// What runs the application object: the UI thread it lives on, the clock its time limits are
// measured with, and the platform's side of its life (activations, the window's close request,
// suspension, resumption, extended execution, the end of the process).
//
// `ApplicationHostBase` is the delivery both hosts share: everything reaches the application
// as work posted to the UI context, including the in-process activations of the host's
// background-task platform, which arrive as background activations.
//
// Threads: every member is safe from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "plat/Clock.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"
#include "plat/appmodel/ActivationArgs.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/appmodel/ExtendedExecutionSession.h"

namespace plat::appmodel {

class Application;

class IApplicationHost {
public:
    IApplicationHost() = default;
    IApplicationHost(const IApplicationHost&) = delete;
    IApplicationHost& operator=(const IApplicationHost&) = delete;
    virtual ~IApplicationHost() = default;

    [[nodiscard]] virtual std::shared_ptr<SyncContext> UiContext() const = 0;
    [[nodiscard]] virtual std::shared_ptr<IClock> Clock() const = 0;

    // Runs `start` (which makes the application and attaches it) on the UI thread, then
    // serves the application; what it returns is Application::Start's result.
    virtual int Run(std::function<void()> start) = 0;
    // Called by Application::Start with the application just made.
    virtual void Attach(std::shared_ptr<Application> application) = 0;
    // The application's exit request.
    virtual void Exit() = 0;
    [[nodiscard]] virtual Task<ExtendedExecutionResult> RequestExtension(
        std::shared_ptr<ExtendedExecutionSession> session) = 0;
};

class ApplicationHostBase : public IApplicationHost,
                            public std::enable_shared_from_this<ApplicationHostBase> {
public:
    ~ApplicationHostBase() override;

    [[nodiscard]] std::shared_ptr<SyncContext> UiContext() const override { return ui_; }
    [[nodiscard]] std::shared_ptr<IClock> Clock() const override { return clock_; }
    // Keeps the application, routes the background-task platform's activations to it and
    // lets the current view's consolidation reach this host.
    void Attach(std::shared_ptr<Application> application) override;

    [[nodiscard]] std::shared_ptr<Application> AttachedApplication() const;

protected:
    ApplicationHostBase(std::shared_ptr<SyncContext> ui, std::shared_ptr<IClock> clock,
                        std::shared_ptr<BackgroundTaskPlatform> tasks);

    // Each posts the delivery to the UI context; nothing happens before an application is
    // attached.
    void DeliverLaunch(std::string arguments, ApplicationExecutionState previous);
    void DeliverActivation(std::shared_ptr<IActivatedEventArgs> args);
    void DeliverShareTarget(std::shared_ptr<ShareTargetActivatedEventArgs> args);
    // Holds a deferral of `instance` until the application's handler has returned, so the
    // instance cannot end while the delivery waits in the queue.
    void DeliverBackground(std::shared_ptr<IBackgroundTaskInstance> instance);
    // The current view's close request, raised on the UI thread: completes with Handled.
    [[nodiscard]] Task<bool> DeliverCloseRequest();
    // Raises Suspending on the UI thread; completes when every deferral is complete.
    [[nodiscard]] Task<void> DeliverSuspend(SteadyTime deadline);
    void DeliverResume();

    // What the current view's TryConsolidateAsync does.
    [[nodiscard]] virtual Task<bool> Consolidate() = 0;

    // Undoes Attach's routing (the host's run ended).
    void DetachApplication();

    // The background-task platform whose in-process activations reach the application;
    // replaced before Attach by a host made before the process installed its platform.
    void SetBackgroundTasks(std::shared_ptr<BackgroundTaskPlatform> tasks);

private:
    void PostToApplication(std::function<void(Application&)> delivery);

    const std::shared_ptr<SyncContext> ui_;
    const std::shared_ptr<IClock> clock_;
    std::shared_ptr<BackgroundTaskPlatform> tasks_;  // UI thread, before Attach
    mutable std::mutex mutex_;
    std::shared_ptr<Application> application_;
};

}  // namespace plat::appmodel
