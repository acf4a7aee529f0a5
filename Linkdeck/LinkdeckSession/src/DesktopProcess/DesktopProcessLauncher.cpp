#include "LinkdeckSession/DesktopProcess/DesktopProcessLauncher.h"

#include <fmt/format.h>

#include <utility>

#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"

namespace LinkdeckSession::DesktopProcess {
namespace {

using Brindlewave::Threading::MainThreadDispatcher;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

std::string Text(const std::optional<std::string>& groupId) { return groupId.value_or(""); }

// Clears the pending launch on every way out of it.
class PendingLaunchGuard {
public:
    PendingLaunchGuard(std::mutex& mutex, std::optional<plat::TaskCompletionSource<bool>>& pending)
        : mutex_(mutex), pending_(pending) {}
    ~PendingLaunchGuard() {
        std::lock_guard lock(mutex_);
        if (pending_) {
            (void)pending_->TrySetCanceled();
        }
        pending_.reset();
    }
    PendingLaunchGuard(const PendingLaunchGuard&) = delete;
    PendingLaunchGuard& operator=(const PendingLaunchGuard&) = delete;

private:
    std::mutex& mutex_;
    std::optional<plat::TaskCompletionSource<bool>>& pending_;
};

}  // namespace

DesktopProcessLauncher::DesktopProcessLauncher(
    std::shared_ptr<plat::appmodel::IFullTrustProcessLauncher> launcher, std::shared_ptr<plat::IClock> clock)
    : launcher_(std::move(launcher)), clock_(std::move(clock)) {
    if (!launcher_ || !clock_) {
        throw plat::ArgumentNullException("Value cannot be null.");
    }
}

std::shared_ptr<DesktopProcessLauncher> DesktopProcessLauncher::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<DesktopProcessLauncher>(
        resolver.Component<plat::appmodel::IFullTrustProcessLauncher>("launcher"));
}

bool DesktopProcessLauncher::IsLaunching() const {
    std::lock_guard lock(mutex_);
    return _desktopProcessConnectedTaskSource.has_value();
}

plat::Task<void> DesktopProcessLauncher::LaunchAsync(std::optional<std::string> groupId) {
    Logger::LogFunction("LaunchAsync");
    if (!MainThreadDispatcher::Dispatcher()) {
        Logger::Log(level_enum::warn, "Ignoring action, dispatcher is null", "LaunchAsync");
        co_return;
    }
    plat::TaskCompletionSource<void> done(plat::TaskCreationOptions::RunContinuationsAsynchronously);
    auto work = [self = shared_from_this(), groupId = std::move(groupId), done]() -> plat::Task<void> {
        try {
            co_await self->RunLaunch(groupId);
            (void)done.TrySetResult();
        } catch (...) {
            (void)done.TrySetException(std::current_exception());
        }
    };
    MainThreadDispatcher::InvokeAsync(std::move(work), false);
    co_await done.GetTask();
}

plat::Task<void> DesktopProcessLauncher::RunLaunch(std::optional<std::string> groupId) {
    plat::Task<bool> connected;
    {
        std::lock_guard lock(mutex_);
        if (_desktopProcessConnectedTaskSource) {
            Logger::Log("Already launching", "LaunchAsync");
            co_return;
        }
        Logger::Log("Launching desktop process (" + Text(groupId) + ")", "LaunchAsync");
        _desktopProcessConnectedTaskSource.emplace(plat::TaskCreationOptions::RunContinuationsAsynchronously);
        connected = _desktopProcessConnectedTaskSource->GetTask();
    }
    const PendingLaunchGuard clearOnExit(mutex_, _desktopProcessConnectedTaskSource);
    Logger::Log("before launching", "LaunchAsync");
    co_await Launch(groupId);
    Logger::Log("after launching", "LaunchAsync");

    auto pending = [this] {
        std::lock_guard lock(mutex_);
        return _desktopProcessConnectedTaskSource;
    }();
    const auto timeout = clock_->CreateTimer(
        [pending] {
            if (pending) (void)pending->TrySetCanceled();
        },
        kConnectTimeout);
    bool result = false;
    bool timedOut = false;
    try {
        result = co_await connected;
    } catch (const plat::OperationCanceledException&) {
        timedOut = true;
    }
    if (timedOut) {
        Logger::Log(level_enum::err, "Timeout elapsed. App service not connected!!!!!!", "LaunchAsync");
    } else {
        Logger::Log(fmt::format("App service connection is {0}", result ? "True" : "False"), "LaunchAsync");
    }
}

plat::Task<void> DesktopProcessLauncher::Launch(std::optional<std::string> groupId) {
    if (groupId) {
        co_await launcher_->LaunchFullTrustProcessForCurrentAppAsync(*groupId);
    } else {
        co_await launcher_->LaunchFullTrustProcessForCurrentAppAsync();
    }
    Logger::Log("Launched desktop process (" + Text(groupId) + ")", "Launch");
}

void DesktopProcessLauncher::OnLaunched(bool result) {
    auto work = [self = shared_from_this(), result] {
        Logger::Log(fmt::format("Result is {0}", result ? "True" : "False"), "OnLaunched");
        std::optional<plat::TaskCompletionSource<bool>> pending;
        {
            std::lock_guard lock(self->mutex_);
            pending = self->_desktopProcessConnectedTaskSource;
        }
        if (pending) {
            (void)pending->TrySetResult(result);
        }
    };
    MainThreadDispatcher::InvokeAsync(std::move(work), true);
}

}  // namespace LinkdeckSession::DesktopProcess
