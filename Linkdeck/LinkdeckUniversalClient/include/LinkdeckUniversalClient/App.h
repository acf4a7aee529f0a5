#pragma once

// The window process's application object: it builds the process (configuration, error
// reporting, the component container), routes every activation kind to its handler, answers
// the window's close request, suspends, resumes and tears down, quits nicely or by force, and
// tears down after an uncaught exception.
//
// Threads: made and run on the host's UI thread. Activation handling, share handling, the
// routing of background tasks, the suspension's work and the resumption run under one
// first-in, first-out application lock (not reentrant); the close handler, both quits, the
// pre-install branch, the app-service hand-off and the uncaught-exception teardown do not
// take it. Every component is resolved from the process's container when it is used.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Common/Tasks/AsyncLock.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckSession/ErrorReporting.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/appmodel/Application.h"
#include "plat/ui/SystemNavigationManagerPreview.h"

namespace LinkdeckUniversalClient {

// What the application object is built from: the installer lists (the session's table, then
// the shell's installers) and the two start-up steps before them, replaceable in tests.
struct AppStartup {
    using Installers = Brindlewave::DI::ClassContainer::Installers;

    Installers sessionInstallers;
    Installers shellInstallers;
    // The configuration, logging and build settings (default: ConfigInitializer::Init).
    std::function<void()> configure;
    // Error reporting with the given crash handler (default: LinkdeckSession::ErrorReporting
    // with a window).
    std::function<void(LinkdeckSession::ErrorReporting::Teardown)> initErrorReporting;
};

class App final : public plat::appmodel::Application {
public:
    enum class TeardownReason : std::int32_t { SystemPolicy = 0, Closing = 1, Quitting = 2 };

    // Suspension budgets.
    static constexpr std::chrono::milliseconds kSuspendBudgetCap{3000};
    static constexpr std::chrono::seconds kCrashSuspendBudget{3};
    static constexpr std::chrono::seconds kForcedQuitStepLimit{1};
    static constexpr const char* kExtensionDescription = "Tearing down I/O";

    // Builds the process, in order: the lock, the component, the configuration, error
    // reporting, the container (session installers, then shell installers), then the
    // Suspending and Resuming subscriptions. Only Application::Start may make one.
    explicit App(AppStartup startup);
    ~App() override;

    void OnLaunched(std::shared_ptr<plat::appmodel::LaunchActivatedEventArgs> args) override;
    void OnActivated(std::shared_ptr<plat::appmodel::IActivatedEventArgs> args) override;
    void OnShareTargetActivated(std::shared_ptr<plat::appmodel::ShareTargetActivatedEventArgs> args) override;
    void OnBackgroundActivated(std::shared_ptr<plat::appmodel::BackgroundActivatedEventArgs> args) override;

    // Starts the nice quit without waiting.
    void QuitApp();
    // Removes the trigger tasks and stops the background worker, each step given a second,
    // its failure logged; then exits.
    [[nodiscard]] plat::Task<void> QuitForcefully();
    // The crash handler: posts TearDownOnMainThread to the main dispatcher, not waiting.
    [[nodiscard]] plat::Task<void> TearDownAfterUncaughtException();
    // Suspends and tears down the foreground chain when the container exists, then exits in
    // every case. Never takes the application lock.
    [[nodiscard]] plat::Task<void> TearDownOnMainThread();

    void InitializeComponent();
    [[nodiscard]] bool ContentLoaded() const noexcept { return contentLoaded_; }

    // The names each kind of caller holds the application lock under.
    static constexpr const char* kLockOnActivated = "OnActivated";
    static constexpr const char* kLockHandleActivation = "HandleActivation";
    static constexpr const char* kLockShare = "OnShareTargetActivated";
    static constexpr const char* kLockBackground = "OnBackgroundActivated";
    static constexpr const char* kLockSuspending = "OnSuspending";
    static constexpr const char* kLockResuming = "OnResuming";

private:
    [[nodiscard]] std::shared_ptr<App> Self();
    [[nodiscard]] plat::Task<void> Launch(std::shared_ptr<plat::appmodel::LaunchActivatedEventArgs> args);
    [[nodiscard]] plat::Task<void> Activate(std::shared_ptr<plat::appmodel::IActivatedEventArgs> args);
    // Under the lock: the phone-call part of an activation; true when the activation ends there.
    [[nodiscard]] plat::Task<bool> HandlePhoneCall(std::shared_ptr<plat::appmodel::IActivatedEventArgs> args);
    [[nodiscard]] plat::Task<void> HandleActivation(std::shared_ptr<plat::appmodel::IActivatedEventArgs> args,
                                                    std::optional<std::string> arguments);
    [[nodiscard]] plat::Task<void> StartForeground(std::shared_ptr<plat::appmodel::IActivatedEventArgs> args);
    [[nodiscard]] plat::Task<void> ShareTarget(std::shared_ptr<plat::appmodel::ShareTargetActivatedEventArgs> args);
    [[nodiscard]] plat::Task<void> Background(std::shared_ptr<plat::appmodel::BackgroundActivatedEventArgs> args);
    [[nodiscard]] plat::Task<void> OnCloseRequested(plat::ui::SystemNavigationManagerPreview::CloseRequestedArgs args);
    [[nodiscard]] plat::Task<void> OnSuspending(plat::appmodel::Application::SuspendingArgs args);
    [[nodiscard]] plat::Task<void> OnResuming();
    [[nodiscard]] plat::Task<void> QuitNicely();
    void SubscribeCloseRequested();
    static void DestroyContainer();

    Brindlewave::Tasks::AsyncLock lock_;
    std::optional<TeardownReason> pendingTeardown_;
    bool contentLoaded_ = false;
    std::shared_ptr<plat::ui::SystemNavigationManagerPreview> closeSource_;
    plat::EventToken closeToken_;
};

[[nodiscard]] std::string ToString(App::TeardownReason reason);

}  // namespace LinkdeckUniversalClient
