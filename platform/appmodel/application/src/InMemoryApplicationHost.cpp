#include "plat/appmodel/InMemoryApplicationHost.h"

#include <utility>

#include "plat/ui/Window.h"

namespace plat::appmodel {

std::shared_ptr<InMemoryApplicationHost> InMemoryApplicationHost::Create(
    std::shared_ptr<BackgroundTaskPlatform> tasks) {
    return std::make_shared<InMemoryApplicationHost>(ManualLoop::Create(),
                                                     std::make_shared<ManualClock>(), std::move(tasks));
}

InMemoryApplicationHost::InMemoryApplicationHost(std::shared_ptr<ManualLoop> loop,
                                                 std::shared_ptr<ManualClock> clock,
                                                 std::shared_ptr<BackgroundTaskPlatform> tasks)
    : ApplicationHostBase(loop, clock, std::move(tasks)), loop_(std::move(loop)), clock_(std::move(clock)) {}

int InMemoryApplicationHost::Run(std::function<void()> start) {
    loop_->Post(std::move(start));
    return 0;
}

void InMemoryApplicationHost::Exit() { ++exitCalls_; }

Task<ExtendedExecutionResult> InMemoryApplicationHost::RequestExtension(
    std::shared_ptr<ExtendedExecutionSession> session) {
    std::lock_guard lock(mutex_);
    ++extensionRequests_;
    lastSession_ = session;
    return FromResult(extensionAnswer_);
}

Task<bool> InMemoryApplicationHost::Consolidate() {
    std::lock_guard lock(mutex_);
    ++consolidations_;
    return FromResult(consolidationAnswer_);
}

void InMemoryApplicationHost::Launch(std::string arguments, ApplicationExecutionState previous) {
    DeliverLaunch(std::move(arguments), previous);
}

void InMemoryApplicationHost::Activate(std::shared_ptr<IActivatedEventArgs> args) {
    DeliverActivation(std::move(args));
}

void InMemoryApplicationHost::ActivateInBackground(std::shared_ptr<IBackgroundTaskInstance> instance) {
    DeliverBackground(std::move(instance));
}

void InMemoryApplicationHost::ActivateShareTarget(std::shared_ptr<ShareTargetActivatedEventArgs> args) {
    DeliverShareTarget(std::move(args));
}

Task<bool> InMemoryApplicationHost::RequestClose() { return DeliverCloseRequest(); }

Task<void> InMemoryApplicationHost::Suspend(Duration left) {
    return DeliverSuspend(clock_->Now() + left);
}

void InMemoryApplicationHost::Resume() { DeliverResume(); }

void InMemoryApplicationHost::SetExtensionAnswer(ExtendedExecutionResult answer) {
    std::lock_guard lock(mutex_);
    extensionAnswer_ = answer;
}

void InMemoryApplicationHost::RevokeExtension(ExtendedExecutionRevokedReason reason) {
    std::weak_ptr<ExtendedExecutionSession> session;
    {
        std::lock_guard lock(mutex_);
        session = lastSession_;
    }
    loop_->Post([session, reason] {
        if (const auto live = session.lock()) {
            live->Revoked.Raise(reason);
        }
    });
}

std::size_t InMemoryApplicationHost::ExtensionRequests() const {
    std::lock_guard lock(mutex_);
    return extensionRequests_;
}

void InMemoryApplicationHost::SetWindowPresent(bool present) {
    ui::Window::Current()->SetPresent(present);
}

void InMemoryApplicationHost::SetConsolidationAnswer(bool closed) {
    std::lock_guard lock(mutex_);
    consolidationAnswer_ = closed;
}

std::size_t InMemoryApplicationHost::Consolidations() const {
    std::lock_guard lock(mutex_);
    return consolidations_;
}

std::size_t InMemoryApplicationHost::ExitCalls() const { return exitCalls_.load(); }

}  // namespace plat::appmodel
