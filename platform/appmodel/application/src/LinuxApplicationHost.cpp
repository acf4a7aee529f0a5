#include "plat/appmodel/LinuxApplicationHost.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <utility>

#include "plat/TaskCombinators.h"

namespace plat::appmodel {
namespace {

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

std::string Joined(const std::vector<std::string>& arguments) {
    std::string joined;
    for (const auto& argument : arguments) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += argument;
    }
    return joined;
}

}  // namespace

void LinuxApplicationHost::BlockStopSignals() {
    const auto signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

std::shared_ptr<LinuxApplicationHost> LinuxApplicationHost::Create(Options options) {
    BlockStopSignals();
    return std::make_shared<LinuxApplicationHost>(std::move(options), EventLoop::OnCurrentThread("MainThread"));
}

LinuxApplicationHost::LinuxApplicationHost(Options options, std::unique_ptr<EventLoop> loop)
    : ApplicationHostBase(loop->Context(), DefaultClock(), BackgroundTaskPlatform::Default()),
      options_(std::move(options)),
      loop_(std::move(loop)) {}

LinuxApplicationHost::~LinuxApplicationHost() { StopWatchingSignals(); }

void LinuxApplicationHost::Attach(std::shared_ptr<Application> application) {
    SetBackgroundTasks(BackgroundTaskPlatform::Default());
    ApplicationHostBase::Attach(std::move(application));
}

void LinuxApplicationHost::SetAppServices(std::shared_ptr<UnixAppServiceTransport> transport) {
    appServices_ = std::move(transport);
}

int LinuxApplicationHost::Run(std::function<void()> start) {
    loop_->Post(std::move(start));
    DeliverLaunch(Joined(options_.arguments), ApplicationExecutionState::NotRunning);
    if (appServices_) {
        const std::weak_ptr<ApplicationHostBase> weak = shared_from_this();
        for (const auto& name : options_.appServiceNames) {
            appServices_->Provide(name, [weak](std::shared_ptr<IBackgroundTaskInstance> instance) {
                if (const auto self = std::static_pointer_cast<LinuxApplicationHost>(weak.lock())) {
                    self->DeliverBackground(std::move(instance));
                }
            });
        }
    }
    watching_ = true;
    signalWatcher_ = std::thread([this] { WatchSignals(); });
    loop_->Run();
    StopWatchingSignals();
    if (appServices_) {
        appServices_->Close();
    }
    DetachApplication();
    return status_.load();
}

void LinuxApplicationHost::WatchSignals() {
    const auto signals = StopSignals();
    while (watching_) {
        int received = 0;
        if (sigwait(&signals, &received) != 0 || !watching_) {
            continue;
        }
        const std::weak_ptr<ApplicationHostBase> weak = shared_from_this();
        const bool interrupt = received == SIGINT;
        (void)loop_->Context()->TryPost([weak, interrupt, received] {
            const auto self = std::static_pointer_cast<LinuxApplicationHost>(weak.lock());
            if (!self) {
                return;
            }
            if (self->options_.onStopSignal) {
                self->options_.onStopSignal(received);
            }
            if (interrupt && self->options_.onInterrupt) {
                self->options_.onInterrupt();
            } else {
                self->RequestCloseAndEnd();
            }
        });
    }
}

void LinuxApplicationHost::StopWatchingSignals() {
    if (!signalWatcher_.joinable()) {
        return;
    }
    watching_ = false;
    pthread_kill(signalWatcher_.native_handle(), SIGTERM);
    signalWatcher_.join();
}

void LinuxApplicationHost::Exit() { End(0); }

void LinuxApplicationHost::End(int status) {
    status_ = status;
    (void)loop_->ShutdownGracefully();
}

Task<ExtendedExecutionResult> LinuxApplicationHost::RequestExtension(std::shared_ptr<ExtendedExecutionSession>) {
    return FromResult(ExtendedExecutionResult::Allowed);
}

void LinuxApplicationHost::RequestCloseAndEnd() { plat::Detach(CloseAndEnd()); }

Task<void> LinuxApplicationHost::CloseAndEnd() {
    const auto self = shared_from_this();
    if (ending_) {
        co_return;
    }
    const bool keptOpen = co_await DeliverCloseRequest();
    if (keptOpen) {
        co_return;
    }
    co_await SuspendAndEnd();
}

Task<bool> LinuxApplicationHost::Consolidate() {
    plat::Detach(SuspendAndEnd());
    return FromResult(true);
}

Task<void> LinuxApplicationHost::SuspendAndEnd() {
    const auto self = shared_from_this();
    if (ending_.exchange(true)) {
        co_return;
    }
    auto suspended = DeliverSuspend(Clock()->Now() + options_.suspensionDeadline);
    auto deadline = Clock()->Delay(options_.suspensionDeadline);
    std::vector<Task<void>> race{suspended, deadline};
    (void)co_await WhenAny(std::move(race));
    if (!suspended.IsCompleted()) {
        // The platform ends an app whose suspension overran, without running its exit code.
        std::fflush(nullptr);
        ::_exit(kOverranSuspensionStatus);
    }
    End(0);
}

}  // namespace plat::appmodel
