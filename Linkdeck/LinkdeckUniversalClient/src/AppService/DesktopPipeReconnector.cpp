#include "LinkdeckUniversalClient/AppService/DesktopPipeReconnector.h"

#include <fmt/format.h>

#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace LinkdeckUniversalClient::AppService {
namespace {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

// A time span as the logs have always shown it: "00:00:05".
std::string SpanText(std::chrono::seconds span) {
    const auto total = span.count();
    return fmt::format("{:02}:{:02}:{:02}", total / 3600, (total / 60) % 60, total % 60);
}

}  // namespace

DesktopPipeReconnector::DesktopPipeReconnector(
    Passkey, std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe,
    std::shared_ptr<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher> launcher,
    std::shared_ptr<plat::IClock> clock)
    : _pipe(std::move(pipe)), _launcher(std::move(launcher)), _clock(std::move(clock)) {
    if (!_pipe || !_launcher || !_clock) {
        throw plat::ArgumentNullException("Value cannot be null.");
    }
}

std::shared_ptr<DesktopPipeReconnector> DesktopPipeReconnector::Create(
    std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe,
    std::shared_ptr<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher> launcher,
    std::shared_ptr<plat::IClock> clock) {
    auto self = std::make_shared<DesktopPipeReconnector>(Passkey{}, std::move(pipe),
                                                         std::move(launcher), std::move(clock));
    Logger::Log(fmt::format("MinSessionTime={0}, ReconnectionDelay={1}", SpanText(MinSessionTime),
                            SpanText(ReconnectionDelay)),
                ".ctor");
    self->_connectionToken =
        self->_pipe->ConnectionStateChanged().Add([weak = self->weak_from_this()](bool connected) {
            if (const auto alive = weak.lock()) {
                alive->OnConnectionStateChanged(connected);
            }
        });
    if (self->_pipe->IsConnected()) {
        Logger::Log("already connected", ".ctor");
        self->HandleAppServiceConnected();
    }
    return self;
}

std::shared_ptr<DesktopPipeReconnector> DesktopPipeReconnector::Create(plat::ioc::Resolver& resolver) {
    return Create(resolver.Component<Brindlewave::Ipc::IIpcConnectableDuplexPipe>("pipe"),
                  resolver.Component<LinkdeckSession::DesktopProcess::IDesktopProcessLauncher>("launcher"));
}

DesktopPipeReconnector::~DesktopPipeReconnector() { Dispose(); }

void DesktopPipeReconnector::SetAppServiceTask(
    std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> task) {
    Logger::LogFunction();
    std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> previous;
    plat::EventToken previousToken;
    {
        std::lock_guard lock(_mutex);
        if (_disposed) {
            return;
        }
        previous = std::exchange(_appServiceTask, task);
        previousToken = std::exchange(_canceledToken, {});
        if (task) {
            _canceledToken = task->Canceled().Add(
                [weak = weak_from_this()](const plat::appmodel::IBackgroundTaskInstance& sender,
                                          plat::appmodel::BackgroundTaskCancellationReason reason) {
                    if (const auto alive = weak.lock()) {
                        alive->OnAppServiceTaskCanceled(sender, reason);
                    }
                });
        }
    }
    if (previous) {
        previous->Canceled().Remove(previousToken);
    }
}

void DesktopPipeReconnector::Reconnect() {
    Logger::LogFunction();
    plat::Detach(LaunchProcess());
}

// The sources are canceled outside the lock: cancellation runs the waits' continuations inline.
void DesktopPipeReconnector::Cancel() {
    plat::CancellationTokenSource pending;
    {
        std::lock_guard lock(_mutex);
        pending = _cancellationSource;
    }
    pending.Cancel();
}

void DesktopPipeReconnector::Dispose() {
    std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> task;
    plat::EventToken canceledToken;
    plat::CancellationTokenSource pending;
    {
        std::lock_guard lock(_mutex);
        if (_disposed) {
            return;
        }
        _disposed = true;
        pending = _cancellationSource;
        task = std::exchange(_appServiceTask, nullptr);
        canceledToken = std::exchange(_canceledToken, {});
    }
    pending.Cancel();
    _pipe->ConnectionStateChanged().Remove(_connectionToken);
    if (task) {
        task->Canceled().Remove(canceledToken);
    }
}

void DesktopPipeReconnector::OnConnectionStateChanged(bool connected) {
    if (connected) {
        HandleAppServiceConnected();
    } else {
        _connected = false;
    }
}

void DesktopPipeReconnector::HandleAppServiceConnected() {
    Logger::LogFunction();
    _connected = true;
    _disconnectionReason = 0;
    plat::CancellationTokenSource replaced;
    {
        std::lock_guard lock(_mutex);
        if (_disposed) {
            return;
        }
        replaced = std::exchange(_cancellationSource, plat::CancellationTokenSource());
    }
    replaced.Cancel();
}

void DesktopPipeReconnector::OnAppServiceTaskCanceled(
    const plat::appmodel::IBackgroundTaskInstance& sender,
    plat::appmodel::BackgroundTaskCancellationReason reason) {
    Logger::Log(fmt::format("id={0} reason={1}", sender.InstanceId().ToString(),
                            plat::appmodel::ToString(reason)));
    _disconnectionReason = static_cast<std::int32_t>(reason);
    plat::Detach(HandleAppServiceTaskCancelation(weak_from_this()));
}

plat::Task<void> DesktopPipeReconnector::HandleAppServiceTaskCancelation(
    std::weak_ptr<DesktopPipeReconnector> weak) {
    plat::Task<bool> waited;
    if (const auto self = weak.lock()) {
        waited = self->RelaunchAfterDelay();
    } else {
        co_return;
    }
    const bool relaunch = co_await waited;
    if (!relaunch) {
        co_return;
    }
    if (const auto self = weak.lock()) {
        co_await self->LaunchProcess();
    }
}

plat::Task<bool> DesktopPipeReconnector::RelaunchAfterDelay() {
    // Copied before the first suspension: the wait must not keep the reconnector alive.
    const auto clock = _clock;
    plat::CancellationToken token;
    bool disposed = false;
    {
        std::lock_guard lock(_mutex);
        disposed = _disposed;
        token = _cancellationSource.Token();
    }
    try {
        if (disposed) {
            throw plat::ObjectDisposedException("Cannot access a disposed object.");
        }
        Logger::Log(fmt::format("Will relaunch in {0} seconds", ReconnectionDelay.count()),
                    "RelaunchAfterDelay");
        co_await clock->Delay(ReconnectionDelay, token);
        co_return true;
    } catch (const plat::ObjectDisposedException&) {
        Logger::Log("ObjectDisposedException: Reconnection cancelled", "RelaunchAfterDelay");
    } catch (const plat::OperationCanceledException&) {
        Logger::Log("TaskCanceledException: Reconnection cancelled", "RelaunchAfterDelay");
    }
    co_return false;
}

plat::Task<void> DesktopPipeReconnector::LaunchProcess() {
    Logger::LogFunction("LaunchProcess");
    const auto launcher = _launcher;
    try {
        co_await launcher->LaunchAsync(std::nullopt);
    } catch (...) {
        Logger::Log(level_enum::err,
                    "failed launching, ex=" + ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "LaunchProcess");
    }
}

}  // namespace LinkdeckUniversalClient::AppService
