#pragma once

// The application object: one per process, made on the UI thread by Application::Start, and
// the receiver of every activation, suspension and resumption its host delivers there.
//
// Threads: the On... entry points and the Suspending and Resuming events run on the host's UI
// thread. The entry points are fire and forget from the host's view: an override that starts
// asynchronous work returns at once and lets it run on.

#include <functional>
#include <memory>

#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/appmodel/ActivationArgs.h"
#include "plat/appmodel/DeferralGate.h"

namespace plat::appmodel {

class IApplicationHost;

class SuspendingOperation {
public:
    SuspendingOperation(SteadyTime deadline, std::shared_ptr<DeferralGate> gate)
        : deadline_(deadline), gate_(std::move(gate)) {}
    // On the host's clock: when the platform stops waiting for the app.
    [[nodiscard]] SteadyTime Deadline() const noexcept { return deadline_; }
    // The suspension is complete once every deferral taken is.
    [[nodiscard]] std::shared_ptr<Deferral> GetDeferral() { return gate_->Take(); }

private:
    SteadyTime deadline_;
    std::shared_ptr<DeferralGate> gate_;
};

class SuspendingEventArgs {
public:
    explicit SuspendingEventArgs(appmodel::SuspendingOperation operation)
        : operation_(std::move(operation)) {}
    [[nodiscard]] appmodel::SuspendingOperation& SuspendingOperation() noexcept {
        return operation_;
    }

private:
    appmodel::SuspendingOperation operation_;
};

class Application : public std::enable_shared_from_this<Application> {
public:
    using Factory = std::function<std::shared_ptr<Application>()>;
    using SuspendingArgs = std::shared_ptr<SuspendingEventArgs>;

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    // Makes the one application object with `factory` on the host's UI thread, then lets the
    // host deliver to it; returns what the host's run returns (the Linux host: the process's
    // exit status once the app ended; the in-memory host: 0 at once, its loop drained by the
    // test). Throws plat::InvalidOperationException when an application already runs.
    static int Start(std::shared_ptr<IApplicationHost> host, const Factory& factory);

    // The running application, or null.
    [[nodiscard]] static std::shared_ptr<Application> Current();
    // The host of the application being made or running, or null.
    [[nodiscard]] static std::shared_ptr<IApplicationHost> CurrentHost();
    // Forgets the current application and host (tests, and the host when its run ends).
    static void ResetCurrent();

    virtual void OnLaunched(std::shared_ptr<LaunchActivatedEventArgs> args);
    virtual void OnActivated(std::shared_ptr<IActivatedEventArgs> args);
    virtual void OnShareTargetActivated(std::shared_ptr<ShareTargetActivatedEventArgs> args);
    virtual void OnBackgroundActivated(std::shared_ptr<BackgroundActivatedEventArgs> args);

    Event<const SuspendingArgs&> Suspending;
    Event<> Resuming;

    // Asks the host to end the application (nothing once the host is gone).
    void Exit();

    // The host keeps its application; the application only refers to its host. Null once
    // the host is gone.
    [[nodiscard]] std::shared_ptr<IApplicationHost> Host() const noexcept { return host_.lock(); }

protected:
    // Takes the host that Start is making the application for.
    Application();

private:
    std::weak_ptr<IApplicationHost> host_;
};

}  // namespace plat::appmodel
