/*
 * Lets a test drive a real App through the in-memory host and then compare what its collaborators
 * were asked to do. The fakes share one Fakes object, so a test sets an outcome there and the next
 * call of that step obeys it. AppRig installs the fakes, starts the App and hands over to the
 * test, which raises events on the host and calls Drain so that queued work runs. Its destructor
 * first ends hung steps and only then puts the process-wide objects back.
 */
#pragma once

// The application object on the in-memory host, over fakes of every component it resolves.
// Every fake writes what it was asked into one journal, in call order; the UI loop is the
// test's thread, so the journal needs no lock.

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "LinkdeckPwa/WebObjects/App/AppExitHandler.h"
#include "LinkdeckSession/Background/IBackgroundTaskController.h"
#include "LinkdeckSession/Handsfree/HandsfreeTaskHandler.h"
#include "LinkdeckSession/Handsfree/HandsfreeTaskRouter.h"
#include "LinkdeckSession/Handsfree/IPhoneCallActivationTarget.h"
#include "LinkdeckSession/UI/IUiContext.h"
#include "LinkdeckUniversalClient/App.h"
#include "LinkdeckUniversalClient/Background/IFgBgSwitcher.h"
#include "LinkdeckUniversalClient/Background/ITaskRegistrator.h"
#include "LinkdeckUniversalClient/LifeCycle/IBackgroundInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/IForegroundInitializer.h"
#include "LinkdeckUniversalClient/LifeCycle/IShareActivator.h"
#include "LinkdeckUniversalClient/LifeCycle/ITaskActivator.h"
#include "plat/Clock.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/TaskHooks.h"
#include "plat/appmodel/InMemoryApplicationHost.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"
#include "plat/ui/ApplicationView.h"
#include "plat/ui/CoreDispatcher.h"
#include "plat/ui/SystemNavigationManagerPreview.h"
#include "plat/ui/Window.h"

namespace LinkdeckUniversalClient::testing {

using Journal = std::vector<std::string>;

// The spelling matters, because tests compare entries such as "TearDown quitting=False" as whole
// strings.
inline const char* BoolWord(bool value) { return value ? "True" : "False"; }

// How a faked step ends.
enum class Outcome { Complete, Cancel, Hang, Throw };

// Writes the entry before it looks at the outcome, so a step that fails or hangs still shows in
// the journal. A failure travels inside the returned task and is not thrown at the call, so the
// caller meets it when it awaits the task.
inline plat::Task<void> Step(Journal& journal, std::string entry, Outcome outcome,
                             std::vector<plat::TaskCompletionSource<void>>& hung) {
    journal.push_back(std::move(entry));
    switch (outcome) {
        case Outcome::Complete: return plat::CompletedTask();
        case Outcome::Cancel: return plat::FromCanceled<void>();
        case Outcome::Throw:
            return plat::FromException<void>(std::make_exception_ptr(plat::InvalidOperationException("step failed")));
        case Outcome::Hang: break;
    }
    // The completion source is kept in the list so that the step can still be ended from outside:
    // a test may complete it through hung.front(), and ~AppRig cancels what is left.
    hung.emplace_back();
    return hung.back().GetTask();
}

// Holds the switches a test sets and the record it reads. Every fake keeps a shared_ptr to the
// same object and reads a switch at the moment of the call, so a test may change an outcome
// between two activations.
struct Fakes {
    Journal journal;
    std::vector<plat::TaskCompletionSource<void>> hung;  // steps that never complete
    // Steps without a switch here, such as Resume, "Toast" or StopBackgroundTask, complete at
    // once.
    Outcome init = Outcome::Complete;
    Outcome suspend = Outcome::Complete;
    Outcome unregisterAll = Outcome::Complete;
    Outcome backgroundInit = Outcome::Complete;
    // Steers only the phone-call routing through FakePhoneRoutes; the quit tests take the window
    // away with the host's SetWindowPresent instead.
    bool windowOpen = true;
};

// Init and Suspend end the way the test chose, while Resume and TearDown complete at once.
class FakeForeground final : public LifeCycle::IForegroundInitializer {
public:
    explicit FakeForeground(std::shared_ptr<Fakes> f) : f_(std::move(f)) {}
    plat::Task<void> Init(std::shared_ptr<plat::appmodel::SplashScreen>) override {
        return Step(f_->journal, "Init", f_->init, f_->hung);
    }
    void CancelInit() override { f_->journal.push_back("CancelInit"); }
    plat::Task<void> Suspend(plat::Duration budget) override {
        // The budget becomes part of the entry in whole milliseconds, with fractions cut off: 3 s
        // is written as "Suspend 3000".
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(budget).count();
        return Step(f_->journal, "Suspend " + std::to_string(ms), f_->suspend, f_->hung);
    }
    plat::Task<void> Resume() override { return Step(f_->journal, "Resume", Outcome::Complete, f_->hung); }
    plat::Task<void> TearDown(bool quitting, std::function<void()> destroyContainer) override {
        f_->journal.push_back(std::string("TearDown quitting=") + BoolWord(quitting));
        // The callback is expected to take down the container, whose factory holds a reference to
        // this fake, so the entry is written before it and no member is touched after it.
        destroyContainer();
        return plat::CompletedTask();
    }

private:
    std::shared_ptr<Fakes> f_;
};

// Writes "BackgroundInit" rather than "Init", so the journal shows which side was set up even when
// both run in one test.
class FakeBackgroundInitializer final : public LifeCycle::IBackgroundInitializer {
public:
    explicit FakeBackgroundInitializer(std::shared_ptr<Fakes> f) : f_(std::move(f)) {}
    plat::Task<void> Init() override { return Step(f_->journal, "BackgroundInit", f_->backgroundInit, f_->hung); }

private:
    std::shared_ptr<Fakes> f_;
};

// One object answers for both activator interfaces. Its steps cannot be made to fail; tests use
// their entries to check which route was taken and in what order.
class FakeActivators final : public LifeCycle::ITaskActivator, public LifeCycle::IShareActivator {
public:
    explicit FakeActivators(std::shared_ptr<Fakes> f) : f_(std::move(f)) {}
    plat::Task<void> TryHandleToastActivation(std::shared_ptr<plat::appmodel::IActivatedEventArgs>) override {
        return Step(f_->journal, "Toast", Outcome::Complete, f_->hung);
    }
    plat::Task<bool> TryHandleTaskActivation(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>) override {
        f_->journal.push_back("Task");
        return plat::FromResult(true);
    }
    plat::Task<void> HandleShareTargetActivated(std::shared_ptr<plat::appmodel::ShareTargetActivatedEventArgs>) override {
        return Step(f_->journal, "Share", Outcome::Complete, f_->hung);
    }

private:
    std::shared_ptr<Fakes> f_;
};

// Only RegisterPreInstall, UnregisterAllTriggerTasks and StopBackgroundTask leave an entry. The
// other methods answer unseen, so an exact match of the journal says nothing about calls to them.
class FakeBackgroundWork final : public Background::ITaskRegistrator, public Background::IFgBgSwitcher {
public:
    explicit FakeBackgroundWork(std::shared_ptr<Fakes> f) : f_(std::move(f)) {}
    plat::Task<void> WaitReady() override { return plat::CompletedTask(); }
    plat::Task<void> RegisterForegroundTriggerTasks() override { return plat::CompletedTask(); }
    plat::Task<void> RegisterPreInstall() override {
        return Step(f_->journal, "RegisterPreInstall", Outcome::Complete, f_->hung);
    }
    plat::Task<void> RegisterToastTask() override { return plat::CompletedTask(); }
    plat::Task<void> RegisterCommonTriggerTasks() override { return plat::CompletedTask(); }
    plat::Task<bool> AreCommonTasksRegistered() override { return plat::FromResult(true); }
    bool ShouldRegisterToastTasks() override { return false; }
    bool ShouldRegisterPushTasks() override { return false; }
    plat::Task<void> UnregisterAllTriggerTasks() override {
        return Step(f_->journal, "UnregisterAll", f_->unregisterAll, f_->hung);
    }
    plat::Task<void> UnregisterForegroundTasks() override { return plat::CompletedTask(); }
    plat::Task<void> StartBackgroundTask() override { return plat::CompletedTask(); }
    plat::Task<void> StopBackgroundTask() override {
        return Step(f_->journal, "StopBackgroundTask", Outcome::Complete, f_->hung);
    }
    plat::Task<void> KillBackgroundTaskProcess() override { return plat::CompletedTask(); }
    plat::Task<void> WaitForAppServiceConnection() override { return plat::CompletedTask(); }
    plat::Task<void> WaitForSwitchToFgAndLaunchDekstopProcess() override { return plat::CompletedTask(); }

private:
    std::shared_ptr<Fakes> f_;
};

// Where the hands-free router sends a phone-call activation: the window's service or the
// background worker.
class FakePhoneRoutes final : public LinkdeckSession::UI::IUiContext,
                              public LinkdeckSession::Background::IBackgroundTaskController,
                              public LinkdeckSession::Handsfree::IPhoneCallActivationTarget {
public:
    explicit FakePhoneRoutes(std::shared_ptr<Fakes> f) : f_(std::move(f)) {}
    // The same flag answers this and IsForeground, so the fake cannot show a window that is open
    // but in the background.
    bool IsWindowOpen() override { return f_->windowOpen; }
    bool IsForeground() override { return f_->windowOpen; }
    // The message is not looked at; the entry only proves that the worker's route was taken.
    plat::Task<void> Send(plat::ValueSet) override {
        return Step(f_->journal, "router to worker", Outcome::Complete, f_->hung);
    }
    plat::Task<void> Start() override { return plat::CompletedTask(); }
    plat::Task<void> Stop() override { return plat::CompletedTask(); }
    plat::Task<std::int32_t> GetProcessId() override { return plat::FromResult(std::int32_t{-1}); }
    plat::Task<bool> RegisterStartupTaskSafely() override { return plat::FromResult(true); }
    plat::Task<void> OnPhoneCallActivated() override {
        return Step(f_->journal, "router to window", Outcome::Complete, f_->hung);
    }

private:
    std::shared_ptr<Fakes> f_;
};

// Adapts a function to the installer interface, so that registrations can be written as a lambda.
class FunctionInstaller final : public plat::ioc::IInstaller {
public:
    explicit FunctionInstaller(std::function<void(plat::ioc::Container&)> install) : install_(std::move(install)) {}
    void Install(plat::ioc::Container& container) override { install_(container); }

private:
    std::function<void(plat::ioc::Container&)> install_;
};

// Describes a component that is already built: the factory ignores the resolver and returns the
// same object each time it runs. When no Services are given, tests resolve the object by its own
// type, as they do with AppServiceConsumerRouter.
template <typename Impl, typename... Services>
auto Instance(std::shared_ptr<Impl> instance) {
    return plat::ioc::Component<Impl>().template For<Services...>().UsingFactory(
        [instance](plat::ioc::Resolver&) { return instance; });
}

// Registers every fake, as the session's installer list would register the real ones.
inline std::shared_ptr<plat::ioc::IInstaller> FakeComponents(const std::shared_ptr<Fakes>& f) {
    // The fakes are built anew whenever the installer runs, but their state lives in f. A
    // container registered again in the middle of a test therefore still writes to the same
    // journal and obeys the same switches.
    return std::make_shared<FunctionInstaller>([f](plat::ioc::Container& c) {
        // One object plays the UI context, the worker and the window's service. It is handed to a
        // real HandsfreeTaskRouter in all three places, so the entry shows which way the router
        // itself decided.
        auto routes = std::make_shared<FakePhoneRoutes>(f);
        c.Register(Instance<FakeForeground, LifeCycle::IForegroundInitializer>(std::make_shared<FakeForeground>(f)),
                   Instance<FakeBackgroundInitializer, LifeCycle::IBackgroundInitializer>(
                       std::make_shared<FakeBackgroundInitializer>(f)),
                   Instance<FakeActivators, LifeCycle::ITaskActivator, LifeCycle::IShareActivator>(
                       std::make_shared<FakeActivators>(f)),
                   Instance<FakeBackgroundWork, Background::ITaskRegistrator, Background::IFgBgSwitcher>(
                       std::make_shared<FakeBackgroundWork>(f)),
                   Instance<FakePhoneRoutes, LinkdeckSession::UI::IUiContext>(routes),
                   Instance<LinkdeckSession::Handsfree::HandsfreeTaskRouter>(
                       std::make_shared<LinkdeckSession::Handsfree::HandsfreeTaskRouter>(
                           routes, routes, std::make_shared<LinkdeckSession::Handsfree::HandsfreeTaskHandler>(routes))),
                   Instance<LinkdeckPwa::WebObjects::App::AppExitHandler>(
                       std::make_shared<LinkdeckPwa::WebObjects::App::AppExitHandler>()),
                   Instance<Brindlewave::AppService::AppServiceConsumerRouter>(
                       std::make_shared<Brindlewave::AppService::AppServiceConsumerRouter>()));
    });
}

// The process around one application object: fresh window, view and settings, the host's
// clock as the default clock, the UI loop as the main dispatcher. Undone in reverse.
class AppRig {
public:
    // Each SetCurrent or SetCurrentView call returns the object it replaces, which is kept for the
    // destructor. The dispatcher has no such return value here, so it is read first and replaced
    // in the body.
    AppRig()
        : window_(plat::ui::Window::SetCurrent(nullptr)),
          navigation_(plat::ui::SystemNavigationManagerPreview::SetCurrentView(nullptr)),
          view_(plat::ui::ApplicationView::SetCurrentView(nullptr)),
          dispatcher_(Brindlewave::Threading::MainThreadDispatcher::Dispatcher()) {
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(
            std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
                std::make_shared<plat::ui::CoreDispatcher>(host->Loop())));
    }
    ~AppRig() {
        // Steps left hanging end now, so no coroutine outlives the test.
        for (auto& step : fakes->hung) {
            (void)step.TrySetCanceled();
        }
        // Cancelled steps resume only when the loop runs. This has to happen while the
        // application, the container and the dispatcher are still in place, because the resumed
        // code may use them.
        host->Loop()->RunUntilIdle();
        plat::appmodel::Application::ResetCurrent();
        Brindlewave::DI::ClassContainer::Unregister();
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(dispatcher_);
        plat::ui::ApplicationView::SetCurrentView(view_);
        plat::ui::SystemNavigationManagerPreview::SetCurrentView(navigation_);
        plat::ui::Window::SetCurrent(window_);
    }
    // A copy would put the saved process-wide objects back a second time.
    AppRig(const AppRig&) = delete;
    AppRig& operator=(const AppRig&) = delete;

    // Fakes for both start-up steps: each writes its name; the crash handler is kept.
    AppStartup Startup(AppStartup::Installers session, AppStartup::Installers shell) {
        AppStartup startup;
        startup.sessionInstallers = std::move(session);
        startup.shellInstallers = std::move(shell);
        // Holds its own reference to the fakes, so it does not depend on the rig.
        startup.configure = [f = fakes] { f->journal.push_back("configure"); };
        // Captures the rig itself because the handler is stored in one of its members; the rig
        // must outlive the App that keeps this callback.
        startup.initErrorReporting = [this](LinkdeckSession::ErrorReporting::Teardown teardown) {
            fakes->journal.push_back("error reporting");
            crashHandler = std::move(teardown);
        };
        return startup;
    }

    // Starts the App over the fakes and drains the loop; the journal starts empty.
    std::shared_ptr<App> Start() {
        // The factory below takes this local by reference and moves it out, so it may run only
        // once and only before Start returns.
        auto startup = Startup({FakeComponents(fakes)}, {});
        (void)plat::appmodel::Application::Start(host, [&startup] { return std::make_shared<App>(std::move(startup)); });
        host->Loop()->RunUntilIdle();
        // Cleared only once the loop is idle; a start-up step still queued would otherwise write
        // into the test's own journal.
        fakes->journal.clear();
        // Gives null if the current application is not an App.
        return std::dynamic_pointer_cast<App>(plat::appmodel::Application::Current());
    }

    // Runs what is already due. A test for a time limit also has to move the host's clock with
    // Time()->Advance.
    void Drain() { host->Loop()->RunUntilIdle(); }

    // Must stay ahead of the private members: they are initialised in order of declaration, and
    // clock_ needs host->Time().
    std::shared_ptr<plat::appmodel::InMemoryApplicationHost> host = plat::appmodel::InMemoryApplicationHost::Create();
    std::shared_ptr<Fakes> fakes = std::make_shared<Fakes>();
    // Empty until error reporting is initialised, so a test checks it before the call.
    LinkdeckSession::ErrorReporting::Teardown crashHandler;

private:
    // These two scopes close after the destructor's body, so hung steps still finish under the
    // test's settings and the host's clock.
    plat::appmodel::ScopedLocalSettings settings_;
    plat::ScopedDefaultClock clock_{host->Time()};
    // What was current before the rig was built; the destructor puts these back.
    std::shared_ptr<plat::ui::Window> window_;
    std::shared_ptr<plat::ui::SystemNavigationManagerPreview> navigation_;
    std::shared_ptr<plat::ui::ApplicationView> view_;
    std::shared_ptr<Brindlewave::Threading::IDispatcher> dispatcher_;
};

}  // namespace LinkdeckUniversalClient::testing
