/*
 * Turns the host's launch, activation, share, background, suspend, resume and close callbacks into
 * coroutines that drive components resolved from the process-wide container. Start-up, phone
 * calls, shares, trigger tasks, suspension and resumption each run their main step through the one
 * lock_. An allowed close or a quit with a window open only records a reason in pendingTeardown_;
 * the next suspension consumes it and chooses between a plain suspend and a full teardown. The
 * forced quit and the crash teardown go around lock_ and end in Exit(). The constructor must have
 * filled the container before a handler runs.
 */
#include "LinkdeckUniversalClient/App.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "LinkdeckPwa/WebObjects/App/AppExitHandler.h"
#include "LinkdeckSession/Handsfree/HandsfreeTaskRouter.h"
#include "LinkdeckSession/UI/IUiContext.h"
#include "LinkdeckUniversalClient/Background/IFgBgSwitcher.h"
#include "LinkdeckUniversalClient/Background/ITaskRegistrator.h"
#include "LinkdeckUniversalClient/LifeCycle/ConfigInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/IBackgroundInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/IForegroundInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/IShareActivator.h"
#include "LinkdeckUniversalClient/LifeCycle/ITaskActivator.h"
#include "LinkdeckUniversalClient/Utils/CmdLineProtocol.h"
#include "plat/Exception.h"
#include "plat/appmodel/ApplicationHost.h"
#include "plat/appmodel/ExtendedExecutionSession.h"
#include "plat/ui/ApplicationView.h"
#include "plat/ui/Window.h"

namespace LinkdeckUniversalClient {

using Brindlewave::DI::ClassContainer;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using plat::appmodel::ActivationKind;
using plat::appmodel::ApplicationExecutionState;

namespace {

const char* BoolText(bool value) { return value ? "True" : "False"; }

// Whole milliseconds, cut toward zero: 1.9 ms reads as 1. Only log lines use it, so the suspend
// budgets keep their full precision.
long long Milliseconds(plat::Duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// Runs `action` when the scope ends, however it ends: the "finally" of the handlers.
class Finally {
public:
    explicit Finally(std::function<void()> action) : action_(std::move(action)) {}
    // Inside a coroutine this runs when the body ends, not at a suspension point. Destructors are
    // noexcept by default, so an exception leaving this one would terminate the process.
    ~Finally() {
        try {
            action_();
        } catch (...) {
            // Only the logger can throw here; the action's own work is done.
        }
    }
    // A copy would run the action a second time, completing the same deferral twice.
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    std::function<void()> action_;
};

// The deferral's completion as a final step, with the line that says so where one is wanted.
std::function<void()> CompleteDeferral(std::shared_ptr<plat::appmodel::Deferral> deferral) {
    // The closure shares ownership of the deferral, so the deferral lives at least until this step
    // has run.
    return [deferral = std::move(deferral)] { deferral->Complete(); };
}

// Fills only the hooks left empty. The constructor calls both without checking, and calling an
// empty std::function throws. The installer lists pass through untouched.
AppStartup WithDefaults(AppStartup startup) {
    if (!startup.configure) {
        startup.configure = LifeCycle::ConfigInitializer::Init;
    }
    if (!startup.initErrorReporting) {
        startup.initErrorReporting = [](LinkdeckSession::ErrorReporting::Teardown teardown) {
            LinkdeckSession::ErrorReporting::Init(false, std::move(teardown));
        };
    }
    return startup;
}

}  // namespace

std::string ToString(App::TeardownReason reason) {
    switch (reason) {
        case App::TeardownReason::SystemPolicy: return "SystemPolicy";
        case App::TeardownReason::Closing: return "Closing";
        case App::TeardownReason::Quitting: return "Quitting";
    }
    // Reached only by a value outside the enumerators: a reason cast from 7 gives "7".
    return std::to_string(static_cast<std::int32_t>(reason));
}

// Runs configuration, then error reporting, then the session and shell installers. Nothing here
// may call Self(): no shared_ptr owns the object yet, so shared_from_this would throw
// std::bad_weak_ptr. The event handlers therefore capture `this`, and the coroutines they start
// take the strong reference.
App::App(AppStartup startup) {
    startup = WithDefaults(std::move(startup));
    InitializeComponent();
    startup.configure();
    // The handler finds the application when it runs: a crash late in the process's life
    // may find it gone.
    startup.initErrorReporting([]() -> plat::Task<void> {
        // No current application, or one of another type, casts to null, and the crash handler
        // then gets an already completed task.
        const auto app = std::dynamic_pointer_cast<App>(Application::Current());
        return app ? app->TearDownAfterUncaughtException() : plat::CompletedTask();
    });
    ClassContainer::Register(startup.sessionInstallers);
    ClassContainer::Register(startup.shellInstallers);
    Suspending.Add([this](const SuspendingArgs& args) { plat::Detach(OnSuspending(args)); });
    Resuming.Add([this] { plat::Detach(OnResuming()); });
}

App::~App() {
    // Null when no activation got as far as StartForeground.
    if (closeSource_) {
        closeSource_->CloseRequested.Remove(closeToken_);
    }
}

// The member coroutines keep the result in a local for their whole run, so the application
// outlives their suspension points even if the host lets go of it. Requires an owning shared_ptr.
std::shared_ptr<App> App::Self() { return std::static_pointer_cast<App>(shared_from_this()); }

void App::InitializeComponent() {
    if (contentLoaded_) {
        return;
    }
    contentLoaded_ = true;
}

void App::OnLaunched(std::shared_ptr<plat::appmodel::LaunchActivatedEventArgs> args) {
    // The host's callback returns void and cannot await, so the work is detached. The arguments
    // are moved into a by-value parameter, which the coroutine frame owns; a reference could
    // dangle after this returns.
    plat::Detach(Launch(std::move(args)));
}

void App::OnActivated(std::shared_ptr<plat::appmodel::IActivatedEventArgs> args) {
    plat::Detach(Activate(std::move(args)));
}

void App::OnShareTargetActivated(std::shared_ptr<plat::appmodel::ShareTargetActivatedEventArgs> args) {
    plat::Detach(ShareTarget(std::move(args)));
}

void App::OnBackgroundActivated(std::shared_ptr<plat::appmodel::BackgroundActivatedEventArgs> args) {
    plat::Detach(Background(std::move(args)));
}

// Logs through LogPrivate because the line carries the launch arguments. Activate, which uses the
// plain log, leaves its arguments out.
plat::Task<void> App::Launch(std::shared_ptr<plat::appmodel::LaunchActivatedEventArgs> args) {
    const auto self = Self();
    Logger::LogPrivate(fmt::format("Kind={0}, args={1}, previous state={2}", ToString(args->Kind()),
                                   args->Arguments(), ToString(args->PreviousExecutionState())),
                       "OnLaunched");
    co_await HandleActivation(args, args->Arguments());
}

// Works in two steps: the phone-call check under lock_, then, if that did not settle the
// activation, the general path. The second step is outside the first's lock because
// HandleActivation takes lock_ itself.
plat::Task<void> App::Activate(std::shared_ptr<plat::appmodel::IActivatedEventArgs> args) {
    const auto self = Self();
    Logger::Log(fmt::format("Kind={0}, previous state={1}", ToString(args->Kind()),
                            ToString(args->PreviousExecutionState())),
                "OnActivated");
    // Stays empty for kinds other than a command-line launch, and an empty optional equals none of
    // the commands HandleActivation compares it with.
    std::optional<std::string> arguments;
    if (args->Kind() == ActivationKind::CommandLineLaunch) {
        if (const auto commandLine =
                std::dynamic_pointer_cast<plat::appmodel::CommandLineActivatedEventArgs>(args)) {
            arguments = commandLine->Operation().Arguments();
        }
    }
    auto phoneCall = [self, args]() { return self->HandlePhoneCall(args); };
    const bool ended = co_await lock_.InvokeTaskWithResultLocked(std::move(phoneCall), false, kLockOnActivated);
    if (ended) {
        co_return;
    }
    co_await HandleActivation(args, std::move(arguments));
}

// Returns true when the activation needs nothing more, false for any other kind. A call that finds
// no open window and a previous state other than Running ends the process once handled; with
// either of them present the app stays up.
plat::Task<bool> App::HandlePhoneCall(std::shared_ptr<plat::appmodel::IActivatedEventArgs> args) {
    const auto self = Self();
    if (args->Kind() != ActivationKind::PhoneCallActivation) {
        co_return false;
    }
    // Read before the call is handled, so the decision to exit rests on the state the activation
    // found.
    const bool windowOpen = ClassContainer::Resolve<LinkdeckSession::UI::IUiContext>()->IsWindowOpen();
    Logger::Log(fmt::format("Phone call activation. windowOpen={0}", BoolText(windowOpen)), "OnActivated");
    co_await ClassContainer::Resolve<LinkdeckSession::Handsfree::HandsfreeTaskRouter>()->HandlePhoneActivation();
    if (windowOpen || args->PreviousExecutionState() == ApplicationExecutionState::Running) {
        co_return true;
    }
    Logger::Log("BG mode: exit", "OnActivated");
    Exit();
    co_return true;
}

plat::Task<void> App::HandleActivation(std::shared_ptr<plat::appmodel::IActivatedEventArgs> args,
                                       std::optional<std::string> arguments) {
    const auto self = Self();
    Logger::LogPrivate(fmt::format("prevState={0}, args={1}", ToString(args->PreviousExecutionState()),
                                   arguments.value_or("")),
                       "HandleActivation");
    // The whole text must match, case included: "/quit" quits, while "/quit now" or "/QUIT" goes
    // on to the foreground start.
    if (arguments == Utils::CmdLineProtocol::COMMAND_QUIT ||
        arguments == Utils::CmdLineProtocol::COMMAND_LAUNCHERROR) {
        co_await QuitForcefully();
        co_return;
    }
    // In an app already running the command is ignored and the activation continues as an ordinary
    // foreground start.
    if (arguments == Utils::CmdLineProtocol::COMMAND_PREINSTALL &&
        args->PreviousExecutionState() != ApplicationExecutionState::Running) {
        Logger::Log("Preinstall mode. Should register startup trigger and exit", "HandleActivation");
        co_await ClassContainer::Resolve<Background::ITaskRegistrator>()->RegisterPreInstall();
        Exit();
        co_return;
    }
    auto foreground = [self, args]() { return self->StartForeground(args); };
    co_await lock_.InvokeTaskLocked(std::move(foreground), kLockHandleActivation);
}

void App::SubscribeCloseRequested() {
    // Each foreground activation comes through here. Without the removal, two launches would leave
    // two handlers, and one close request would be answered twice.
    if (closeSource_) {
        closeSource_->CloseRequested.Remove(closeToken_);
    }
    closeSource_ = plat::ui::SystemNavigationManagerPreview::GetForCurrentView();
    // The handler holds the app weakly: the app owns closeSource_, which owns the handler, so a
    // strong pointer would close a cycle and keep the app alive.
    closeToken_ = closeSource_->CloseRequested.Add(
        [weak = std::weak_ptr<App>(Self())](const plat::ui::SystemNavigationManagerPreview::CloseRequestedArgs& args) {
            if (const auto app = weak.lock()) {
                plat::Detach(app->OnCloseRequested(args));
            }
        });
}

plat::Task<void> App::StartForeground(std::shared_ptr<plat::appmodel::IActivatedEventArgs> args) {
    const auto self = Self();
    // Comes before the initialization so that a close request during start-up already finds its
    // handler.
    SubscribeCloseRequested();
    bool cancelled = false;
    try {
        co_await ClassContainer::Resolve<LifeCycle::IForegroundInitializer>()->Init(args->SplashScreen());
    } catch (const plat::OperationCanceledException&) {
        cancelled = true;
    }
    if (cancelled) {
        Logger::Log("cancelled, already aborting", "HandleActivation");
        co_return;
    }
    co_await ClassContainer::Resolve<LifeCycle::ITaskActivator>()->TryHandleToastActivation(args);
}

plat::Task<void> App::ShareTarget(std::shared_ptr<plat::appmodel::ShareTargetActivatedEventArgs> args) {
    const auto self = Self();
    Logger::LogFunction("OnShareTargetActivated");
    // The activator is resolved when the locked step runs, not when the share arrives.
    auto share = [args]() {
        return ClassContainer::Resolve<LifeCycle::IShareActivator>()->HandleShareTargetActivated(args);
    };
    co_await lock_.InvokeTaskLocked(std::move(share), kLockShare);
}

plat::Task<void> App::Background(std::shared_ptr<plat::appmodel::BackgroundActivatedEventArgs> args) {
    const auto self = Self();
    const auto instance = args->TaskInstance();
    // Null unless the trigger details are those of an app service; this one cast later selects the
    // route.
    const auto appService =
        std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(instance->TriggerDetails());
    const auto registration = instance->Task();
    Logger::Log("Activated by " + (registration ? registration->Name() : appService ? appService->Name() : ""),
                "OnBackgroundActivated");
    Application::OnBackgroundActivated(args);
    // Taken before the first co_await, so the host keeps the task alive while the coroutine is
    // suspended. It completes on every way out, exceptions and the early app-service return
    // included.
    const Finally complete([deferral = instance->GetDeferral()] {
        Logger::Log("Completing deferral", "OnBackgroundActivated");
        deferral->Complete();
    });
    co_await ClassContainer::Resolve<LifeCycle::IBackgroundInitializer>()->Init();
    Logger::Log("Background Initializer init finished", "OnBackgroundActivated");
    if (appService) {
        Logger::Log("Trigger is appService", "OnBackgroundActivated");
        ClassContainer::Resolve<Brindlewave::AppService::AppServiceConsumerRouter>()->HandleAppServiceActivation(
            instance, appService);
        co_return;
    }
    Logger::Log("Trigger is not app service", "OnBackgroundActivated");
    // This lambda is itself a coroutine: its captures live in the closure, not in the coroutine
    // frame, so the closure must outlive the task it returns.
    auto route = [instance]() -> plat::Task<void> {
        (void)co_await ClassContainer::Resolve<LifeCycle::ITaskActivator>()->TryHandleTaskActivation(instance);
    };
    co_await lock_.InvokeTaskLocked(std::move(route), kLockBackground);
    Logger::Log("Task activation handling is done", "OnBackgroundActivated");
}

plat::Task<void> App::OnCloseRequested(plat::ui::SystemNavigationManagerPreview::CloseRequestedArgs args) {
    const auto self = Self();
    Logger::LogFunction("OnCloseRequested");
    // Holds the close request open while the exit handler decides. It completes at the end of the
    // scope, after SetHandled has recorded the answer.
    const Finally complete(CompleteDeferral(args->GetDeferral()));
    const bool keepOpen =
        co_await ClassContainer::Resolve<LinkdeckPwa::WebObjects::App::AppExitHandler>()->HandleCloseRequested();
    args->SetHandled(keepOpen);
    Logger::Log(fmt::format("Close allowed={0}", BoolText(!keepOpen)), "OnCloseRequested");
    if (!keepOpen) {
        // Nothing is torn down here; the suspension that follows the close reads this reason.
        pendingTeardown_ = TeardownReason::Closing;
    }
}

plat::Task<void> App::OnSuspending(plat::appmodel::Application::SuspendingArgs args) {
    const auto self = Self();
    Logger::LogFunction("OnSuspending");
    auto& operation = args->SuspendingOperation();
    const Finally complete(CompleteDeferral(operation.GetDeferral()));
    const auto clock = Host()->Clock();
    const auto started = clock->Now();
    // Declared after `complete`, so destroyed before it: the duration is logged while the deferral
    // still holds the suspension.
    const Finally done([clock, started] {
        Logger::Log(fmt::format("done, teardown took={0}ms", Milliseconds(clock->Now() - started)), "OnSuspending");
    });
    const auto deadline = operation.Deadline();
    // The time left until the deadline, at most kSuspendBudgetCap and never negative: a deadline
    // 200 ms in the past gives 0.
    plat::Duration budget = std::max(plat::Duration::zero(), std::min<plat::Duration>(kSuspendBudgetCap, deadline - started));
    const auto reason = pendingTeardown_.value_or(TeardownReason::SystemPolicy);
    // The reason counts once; a later suspension with no new close or quit falls back to
    // SystemPolicy.
    pendingTeardown_.reset();
    Logger::Log(fmt::format("reason={0} deadline={1}ms", ToString(reason), Milliseconds(budget)), "OnSuspending");

    const auto foreground = ClassContainer::Resolve<LifeCycle::IForegroundInitializer>();
    const bool tearDown = reason == TeardownReason::Closing || reason == TeardownReason::Quitting;
    // Declared outside the branch so that the session stays alive until the locked work below has
    // finished.
    std::shared_ptr<plat::appmodel::ExtendedExecutionSession> extension;
    if (tearDown) {
        // Must come before waiting for lock_: StartForeground holds the lock during Init, so
        // without the cancellation the teardown would sit behind the whole start-up.
        foreground->CancelInit();
        extension = plat::appmodel::ExtendedExecutionSession::Create(Host());
        extension->SetDescription(kExtensionDescription);
        extension->SetReason(plat::appmodel::ExtendedExecutionReason::SavingData);
        extension->Revoked.Add([](plat::appmodel::ExtendedExecutionRevokedReason revoked) {
            Logger::Log(fmt::format("extension request revoked. reason={0}", ToString(revoked)), "OnSuspending");
        });
        const auto result = co_await extension->RequestExtensionAsync();
        // Measured anew because the request took time, and no longer capped: with a deadline 5 s
        // after the start and a request lasting 1 s, 4 s remain. A refused extension changes only
        // the log line; teardown goes ahead regardless.
        budget = std::max(plat::Duration::zero(), deadline - clock->Now());
        Logger::Log(fmt::format("deadline after extension request={0}ms, result: {1}", Milliseconds(budget),
                                ToString(result)),
                    "OnSuspending");
    }
    // A system suspension stops after Suspend and keeps the container, which OnResuming needs.
    // Quitting also removes the triggers and the background task, and does so before TearDown,
    // because that is handed DestroyContainer and both steps still resolve from the container. The
    // captured `foreground` keeps the initializer alive through that.
    auto work = [foreground, budget, tearDown, reason]() -> plat::Task<void> {
        co_await foreground->Suspend(budget);
        if (!tearDown) {
            co_return;
        }
        if (reason == TeardownReason::Quitting) {
            co_await ClassContainer::Resolve<Background::ITaskRegistrator>()->UnregisterAllTriggerTasks();
            co_await ClassContainer::Resolve<Background::IFgBgSwitcher>()->StopBackgroundTask();
        }
        co_await foreground->TearDown(reason == TeardownReason::Quitting, &App::DestroyContainer);
    };
    co_await lock_.InvokeTaskLocked(std::move(work), kLockSuspending);
}

plat::Task<void> App::OnResuming() {
    const auto self = Self();
    Logger::LogFunction("OnResuming");
    auto resume = []() { return ClassContainer::Resolve<LifeCycle::IForegroundInitializer>()->Resume(); };
    // Sharing lock_ with OnSuspending makes a resume wait for suspend work still in progress.
    co_await lock_.InvokeTaskLocked(std::move(resume), kLockResuming);
    Logger::Log("done", "OnResuming");
}

void App::QuitApp() {
    Logger::LogFunction("QuitApp");
    plat::Detach(QuitNicely());
}

plat::Task<void> App::QuitNicely() {
    const auto self = Self();
    Logger::LogFunction("QuitNicely");
    // Set before consolidating, since the suspension that reads it may arrive while that call is
    // awaited.
    pendingTeardown_ = TeardownReason::Quitting;
    // With a window, closing it leads to a suspension, and OnSuspending does the quitting. Without
    // one, the same two background steps run here and the process exits directly.
    if (plat::ui::Window::Current()->HasCoreWindow()) {
        Logger::Log("Closing window", "QuitNicely");
        const bool consolidated = co_await plat::ui::ApplicationView::GetForCurrentView()->TryConsolidateAsync();
        Logger::Log(fmt::format("Consolidated={0}", BoolText(consolidated)), "QuitNicely");
        co_return;
    }
    co_await ClassContainer::Resolve<Background::ITaskRegistrator>()->UnregisterAllTriggerTasks();
    co_await ClassContainer::Resolve<Background::IFgBgSwitcher>()->StopBackgroundTask();
    Logger::Log("exiting", "QuitNicely");
    Exit();
}

plat::Task<void> App::QuitForcefully() {
    const auto self = Self();
    Logger::LogFunction("QuitForcefully");
    // Each step has its own try and time limit, so a failed or hanging first step neither prevents
    // the second nor keeps Exit from being reached. Resolving sits inside the try as well.
    try {
        co_await Brindlewave::Tasks::TaskCancellationExtensions::TimeoutAfter(
            ClassContainer::Resolve<Background::ITaskRegistrator>()->UnregisterAllTriggerTasks(),
            kForcedQuitStepLimit);
    } catch (...) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()), "QuitForcefully");
    }
    try {
        co_await Brindlewave::Tasks::TaskCancellationExtensions::TimeoutAfter(
            ClassContainer::Resolve<Background::IFgBgSwitcher>()->StopBackgroundTask(), kForcedQuitStepLimit);
    } catch (...) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()), "QuitForcefully");
    }
    Logger::Log("exiting", "QuitForcefully");
    Exit();
}

// Only posts the teardown to the main dispatcher. The task returned is already complete, so
// awaiting it does not wait for the teardown.
plat::Task<void> App::TearDownAfterUncaughtException() {
    Logger::Log("Uncaught exception, tearing down", "TearDownAfterUncaughtException");
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
        [weak = std::weak_ptr<App>(Self())]() -> plat::Task<void> {
            const auto app = weak.lock();
            return app ? app->TearDownOnMainThread() : plat::CompletedTask();
        },
        false);
    return plat::CompletedTask();
}

plat::Task<void> App::TearDownOnMainThread() {
    const auto self = Self();
    Logger::Log("on main thread.", "TearDownOnMainThread");
    try {
        // An earlier teardown may already have removed the container; then only Exit remains.
        if (ClassContainer::Instance()) {
            const auto foreground = ClassContainer::Resolve<LifeCycle::IForegroundInitializer>();
            co_await foreground->Suspend(kCrashSuspendBudget);
            // Passes false, as a Closing teardown does, and leaves trigger tasks and the
            // background task alone, unlike quitting.
            co_await foreground->TearDown(false, &App::DestroyContainer);
        }
    } catch (...) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "TearDownOnMainThread");
    }
    Exit();
}

// Static and free of app state, so TearDown can take it as a plain callback and run it. Afterwards
// a component survives only through pointers held elsewhere.
void App::DestroyContainer() { ClassContainer::Unregister(); }

}  // namespace LinkdeckUniversalClient
