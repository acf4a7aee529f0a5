#pragma once

// The application host of tests: the UI thread is a ManualLoop the test drains, time is a
// ManualClock the test advances, and every platform event is a call of the test. Nothing runs
// until the test drains the loop.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "plat/Clock.h"
#include "plat/ManualLoop.h"
#include "plat/appmodel/ApplicationHost.h"

namespace plat::appmodel {

class InMemoryApplicationHost final : public ApplicationHostBase {
public:
    // Over a fresh loop and clock; `tasks` is the background-task platform whose in-process
    // activations the host delivers (none: no such activations).
    [[nodiscard]] static std::shared_ptr<InMemoryApplicationHost> Create(
        std::shared_ptr<BackgroundTaskPlatform> tasks = nullptr);

    [[nodiscard]] const std::shared_ptr<ManualLoop>& Loop() const noexcept { return loop_; }
    [[nodiscard]] const std::shared_ptr<ManualClock>& Time() const noexcept { return clock_; }

    // Posts `start` and returns 0 at once.
    int Run(std::function<void()> start) override;
    // Counted; the host keeps running.
    void Exit() override;
    [[nodiscard]] Task<ExtendedExecutionResult> RequestExtension(
        std::shared_ptr<ExtendedExecutionSession> session) override;

    // ---- Test controls ----
    void Launch(std::string arguments, ApplicationExecutionState previous);
    void Activate(std::shared_ptr<IActivatedEventArgs> args);
    void ActivateInBackground(std::shared_ptr<IBackgroundTaskInstance> instance);
    void ActivateShareTarget(std::shared_ptr<ShareTargetActivatedEventArgs> args);
    // Completes with the close request's Handled.
    [[nodiscard]] Task<bool> RequestClose();
    // A suspension whose deadline is `left` from now; completes with its last deferral.
    [[nodiscard]] Task<void> Suspend(Duration left);
    void Resume();

    // The answer to every extension request (Allowed unless told).
    void SetExtensionAnswer(ExtendedExecutionResult answer);
    // Raises Revoked(reason), on the UI thread, on the last session that asked.
    void RevokeExtension(ExtendedExecutionRevokedReason reason);
    [[nodiscard]] std::size_t ExtensionRequests() const;
    // Whether the current window has its core window.
    void SetWindowPresent(bool present);
    // The answer of the current view's TryConsolidateAsync (true unless told).
    void SetConsolidationAnswer(bool closed);
    [[nodiscard]] std::size_t Consolidations() const;
    [[nodiscard]] std::size_t ExitCalls() const;

    InMemoryApplicationHost(std::shared_ptr<ManualLoop> loop, std::shared_ptr<ManualClock> clock,
                            std::shared_ptr<BackgroundTaskPlatform> tasks);

protected:
    [[nodiscard]] Task<bool> Consolidate() override;

private:
    const std::shared_ptr<ManualLoop> loop_;
    const std::shared_ptr<ManualClock> clock_;
    mutable std::mutex mutex_;
    ExtendedExecutionResult extensionAnswer_ = ExtendedExecutionResult::Allowed;
    std::weak_ptr<ExtendedExecutionSession> lastSession_;
    std::size_t extensionRequests_ = 0;
    bool consolidationAnswer_ = true;
    std::size_t consolidations_ = 0;
    std::atomic<std::size_t> exitCalls_{0};
};

}  // namespace plat::appmodel
