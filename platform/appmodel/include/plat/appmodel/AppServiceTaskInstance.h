#pragma once

// The background task instance that carries an incoming app-service connection to its
// provider. Like every instance, it runs until its activation handler has returned and every
// deferral taken on it is complete; when it ends, the provider's end of the connection closes
// (its peer sees ServiceClosed(Completed)). A provider that wants to serve the connection
// therefore takes a deferral (a BackgroundTaskKeeper does) and completes it when done. A
// deferral keeps its instance alive; one dropped uncompleted lets the instance, and with it the
// connection, go.
//
// When the connection ends from the other side (the peer closed it or vanished, or the
// platform ended it) while the instance runs, the transports raise Canceled once with
// ResourceRevocation, before the connection's ServiceClosed; the instance still ends only when its handler has returned and its
// deferrals are complete (a BackgroundTaskKeeper completes its deferral on that cancellation).
//
// Threads: every member is safe from any thread; the end runs on the thread of the last
// deferral's completion, or the activation's. The transports raise Canceled on their
// delivery thread.

#include <memory>
#include <mutex>

#include "plat/appmodel/AppServiceConnection.h"
#include "plat/appmodel/BackgroundTaskInstance.h"

namespace plat::appmodel {

class AppServiceTaskInstance final : public IBackgroundTaskInstance,
                                     public std::enable_shared_from_this<AppServiceTaskInstance> {
public:
    // Runs `handler` with a new instance for `details` on the calling thread. A failure of the
    // handler goes to the unhandled-exception hook; the instance then ends as usual.
    static void Activate(std::shared_ptr<AppServiceTriggerDetails> details,
                         const AppServiceActivationHandler& handler);

    // An instance whose handler is still running until HandlerReturned() (for tests that act
    // as the platform).
    [[nodiscard]] static std::shared_ptr<AppServiceTaskInstance> Create(
        std::shared_ptr<AppServiceTriggerDetails> details);

    Guid InstanceId() const override { return id_; }
    // App-service activations have no registration.
    std::shared_ptr<BackgroundTaskRegistration> Task() const override { return nullptr; }
    std::shared_ptr<const IBackgroundTriggerDetails> TriggerDetails() const override {
        return details_;
    }
    std::shared_ptr<BackgroundTaskDeferral> GetDeferral() override;
    CanceledEvent& Canceled() override { return canceled_; }

    [[nodiscard]] const std::shared_ptr<AppServiceTriggerDetails>& Details() const noexcept {
        return details_;
    }
    // Runs `handler` with this instance on the calling thread (a failure goes to the
    // unhandled-exception hook), then HandlerReturned().
    void RunHandler(const AppServiceActivationHandler& handler);
    void HandlerReturned();
    [[nodiscard]] bool IsEnded() const;
    // Raised once, on the ending thread, when the instance has ended (before its connection
    // closes). A handler added while the activation handler runs cannot miss it.
    [[nodiscard]] Event<>& Ended() noexcept { return ended_event_; }
    [[nodiscard]] std::size_t PendingDeferrals() const;

    // ---- Test control ----
    // Raises Canceled(reason), as the platform does when it revokes the task.
    void Cancel(BackgroundTaskCancellationReason reason);

    struct Passkey {
        explicit Passkey() = default;
    };
    AppServiceTaskInstance(Passkey, std::shared_ptr<AppServiceTriggerDetails> details);

private:
    void DeferralCompleted();
    void EndIfDone();

    const Guid id_;
    const std::shared_ptr<AppServiceTriggerDetails> details_;
    CanceledEvent canceled_;
    Event<> ended_event_;
    mutable std::mutex mutex_;
    int pendingDeferrals_ = 0;
    bool handlerRunning_ = true;
    bool ended_ = false;
};

}  // namespace plat::appmodel
