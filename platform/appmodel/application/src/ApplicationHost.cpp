/*
 * Carries platform events from any thread to the one application on the UI context. Plain
 * deliveries go through PostToApplication, while the close request and the suspension are
 * coroutines that switch to the UI context and complete with a result. Attach connects the
 * background-task platform and the current view to this host, and DetachApplication undoes that.
 * The mutex guards only the application pointer.
 */
#include "plat/appmodel/ApplicationHost.h"

#include <utility>

#include "plat/TaskCombinators.h"
#include "plat/appmodel/Application.h"
#include "plat/ui/ApplicationView.h"
#include "plat/ui/SystemNavigationManagerPreview.h"

namespace plat::appmodel {

ApplicationHostBase::ApplicationHostBase(std::shared_ptr<SyncContext> ui,
                                         std::shared_ptr<IClock> clock,
                                         std::shared_ptr<BackgroundTaskPlatform> tasks)
    : ui_(std::move(ui)), clock_(std::move(clock)), tasks_(std::move(tasks)) {}

ApplicationHostBase::~ApplicationHostBase() = default;

void ApplicationHostBase::Attach(std::shared_ptr<Application> application) {
    {
        std::lock_guard lock(mutex_);
        application_ = std::move(application);
    }
    // Both handlers are stored in objects outside the host, so they hold it weakly and do not
    // prolong its life.
    const std::weak_ptr<ApplicationHostBase> weak = shared_from_this();
    if (tasks_) {
        tasks_->SetActivationHandler([weak](std::shared_ptr<IBackgroundTaskInstance> instance) {
            if (const auto self = weak.lock()) {
                self->DeliverBackground(std::move(instance));
            }
        });
    }
    ui::ApplicationView::GetForCurrentView()->SetConsolidationHandler([weak]() -> Task<bool> {
        const auto self = weak.lock();
        // With the host gone there is nothing to close the window, so the view is told false.
        return self ? self->Consolidate() : FromResult(false);
    });
}

void ApplicationHostBase::SetBackgroundTasks(std::shared_ptr<BackgroundTaskPlatform> tasks) {
    // Attach and DetachApplication both use whatever platform is set when they run. A swap between
    // them would leave the handler on the old platform and clear it on the new one, so this
    // belongs before Attach.
    tasks_ = std::move(tasks);
}

void ApplicationHostBase::DetachApplication() {
    if (tasks_) {
        tasks_->SetActivationHandler(nullptr);
    }
    ui::ApplicationView::GetForCurrentView()->SetConsolidationHandler(nullptr);
    std::lock_guard lock(mutex_);
    application_.reset();
}

std::shared_ptr<Application> ApplicationHostBase::AttachedApplication() const {
    std::lock_guard lock(mutex_);
    return application_;
}

void ApplicationHostBase::PostToApplication(std::function<void(Application&)> delivery) {
    const std::weak_ptr<ApplicationHostBase> weak = shared_from_this();
    // The application is looked up when the work runs, not when it is posted. A launch queued
    // before Attach still arrives if an application is attached by then, and is dropped otherwise.
    // The local shared pointer keeps the application alive during the call.
    ui_->Post([weak, delivery = std::move(delivery)] {
        const auto self = weak.lock();
        if (const auto application = self ? self->AttachedApplication() : nullptr) {
            delivery(*application);
        }
    });
}

void ApplicationHostBase::DeliverLaunch(std::string arguments, ApplicationExecutionState previous) {
    auto args = std::make_shared<LaunchActivatedEventArgs>(std::move(arguments), previous);
    PostToApplication([args](Application& application) { application.OnLaunched(args); });
}

void ApplicationHostBase::DeliverActivation(std::shared_ptr<IActivatedEventArgs> args) {
    PostToApplication([args = std::move(args)](Application& application) {
        application.OnActivated(args);
    });
}

void ApplicationHostBase::DeliverShareTarget(std::shared_ptr<ShareTargetActivatedEventArgs> args) {
    PostToApplication([args = std::move(args)](Application& application) {
        application.OnShareTargetActivated(args);
    });
}

void ApplicationHostBase::DeliverBackground(std::shared_ptr<IBackgroundTaskInstance> instance) {
    // Taken on the caller's thread before anything is queued; taken inside the posted work, it
    // could come after the instance had ended.
    auto held = instance->GetDeferral();
    auto args = std::make_shared<BackgroundActivatedEventArgs>(std::move(instance));
    PostToApplication([args, held](Application& application) {
        // Completing in a destructor covers a handler that throws as well as one that returns. A
        // handler with asynchronous work must take its own deferral before it returns.
        struct CompleteOnExit {
            std::shared_ptr<Deferral> deferral;
            ~CompleteOnExit() { deferral->Complete(); }
        } complete{held};
        application.OnBackgroundActivated(args);
    });
}

Task<bool> ApplicationHostBase::DeliverCloseRequest() {
    // Keeps the host alive across the suspension points below, since the coroutine goes on using
    // its members.
    const auto self = shared_from_this();
    co_await SwitchTo(ui_);
    co_return co_await ui::SystemNavigationManagerPreview::GetForCurrentView()->RaiseCloseRequested();
}

Task<void> ApplicationHostBase::DeliverSuspend(SteadyTime deadline) {
    const auto self = shared_from_this();
    co_await SwitchTo(ui_);
    const auto application = AttachedApplication();
    if (!application) {
        // Without an application no event is raised, and the suspension counts as complete at
        // once.
        co_return;
    }
    const auto gate = DeferralGate::Create();
    const auto args = std::make_shared<SuspendingEventArgs>(SuspendingOperation(deadline, gate));
    // Handlers take their deferrals from the gate during this call, so RaiseReturned must follow
    // it and the wait on Done comes last.
    application->Suspending.Raise(args);
    gate->RaiseReturned();
    co_await gate->Done();
}

void ApplicationHostBase::DeliverResume() {
    PostToApplication([](Application& application) { application.Resuming.Raise(); });
}

}  // namespace plat::appmodel
