#include "CommonUniversal/AppService/AppServiceConsumer.h"

#include <utility>

#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "Common/Threading/ThreadUtils.h"

namespace Brindlewave::AppService {

using plat::appmodel::AppServiceClosedStatus;
using UiCommon::Logger;

AppServiceConsumer::AppServiceConsumer(Passkey, std::shared_ptr<IAppServicePipe> appServicePipe,
                                       std::shared_ptr<Background::BackgroundTaskKeeper> taskKeeper)
    : _taskKeeper(std::move(taskKeeper)),
      _appServicePipe(std::move(appServicePipe)),
      _syncContext(plat::SyncContext::Current()) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<AppServiceConsumer> AppServiceConsumer::Create(
    std::shared_ptr<IAppServicePipe> appServicePipe,
    std::shared_ptr<Background::BackgroundTaskKeeper> taskKeeper) {
    auto consumer = std::make_shared<AppServiceConsumer>(Passkey{}, std::move(appServicePipe),
                                                         std::move(taskKeeper));
    consumer->_releasingToken = consumer->_taskKeeper->ReleasingTask(
        [weak = std::weak_ptr<AppServiceConsumer>(consumer)](
            std::shared_ptr<Background::BackgroundTaskKeeperDeferral> deferral) {
            if (const auto self = weak.lock()) {
                self->OnReleasingTask(deferral);
            } else {
                deferral->Complete();
            }
        });
    return consumer;
}

std::shared_ptr<AppServiceConsumer> AppServiceConsumer::Create(plat::ioc::Resolver& resolver) {
    return Create(resolver.Component<IAppServicePipe>("appServicePipe"),
                  resolver.Component<Background::BackgroundTaskKeeper>("taskKeeper"));
}

void AppServiceConsumer::ConsumeAppService(
    std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance,
    std::shared_ptr<const plat::appmodel::AppServiceTriggerDetails> details) {
    Logger::LogFunction("ConsumeAppService");
    const auto instanceId = taskInstance->InstanceId();
    // Keeping the new task releases the previous one; the release that posts for it belongs
    // to the previous binding, so the binding count moves on only afterwards.
    _taskKeeper->Keep(std::move(taskInstance));
    ++_binding;

    const auto connection = details->AppServiceConnection();
    const std::weak_ptr<AppServiceConsumer> weak = weak_from_this();
    const auto* identity = connection.get();
    const auto closedToken =
        connection->AddServiceClosed([weak, identity, instanceId](AppServiceClosedStatus) {
            if (const auto self = weak.lock()) {
                self->OnServiceClosed(identity, instanceId);
            }
        });
    std::shared_ptr<plat::appmodel::IAppServiceConnection> previous;
    plat::EventToken previousToken;
    {
        std::lock_guard lock(_mutex);
        previous = std::exchange(_connection, connection);
        previousToken = std::exchange(_closedToken, closedToken);
    }
    if (previous) {
        // A late close of the replaced connection must not end the new task.
        previous->RemoveServiceClosed(previousToken);
    }

    _appServicePipe->ReleaseConnection();
    _appServicePipe->AssociateConnection(connection);
}

void AppServiceConsumer::OnServiceClosed(const plat::appmodel::IAppServiceConnection* connection,
                                         const plat::Guid& instanceId) {
    Logger::LogFunction("OnServiceClosed");
    {
        std::lock_guard lock(_mutex);
        if (_connection.get() != connection) {
            return;  // a raise in flight for a connection already replaced
        }
    }
    // The pipe learns of the close by itself. The release runs later on the pool, when a new
    // activation may hold the keeper: it ends only this connection's task.
    Tasks::TaskCancellationExtensions::IgnoreUnawaitedTask(_taskKeeper->Release(instanceId));
}

void AppServiceConsumer::ReleaseAppService() {
    Logger::LogFunction("ReleaseAppService");
    _appServicePipe->ReleaseConnection();
    Tasks::TaskCancellationExtensions::IgnoreUnawaitedTask(_taskKeeper->Release());
}

void AppServiceConsumer::OnReleasingTask(
    const std::shared_ptr<Background::BackgroundTaskKeeperDeferral>& deferral) {
    Logger::LogFunction("OnReleasingTask");
    const auto binding = _binding.load();
    auto release = [self = shared_from_this(), binding] {
        if (self->_binding.load() == binding) {
            self->_appServicePipe->ReleaseConnection();
        }
    };
    if (_syncContext) {
        Threading::ThreadUtils::PostCatchLog(_syncContext, std::move(release));
    } else {
        release();
    }
    // The posted release is not waited for.
    deferral->Complete();
}

void AppServiceConsumer::Dispose() {
    if (_disposed.exchange(true)) {
        return;
    }
    Logger::LogFunction("Dispose");
    _taskKeeper->ReleasingTask(_releasingToken);
    std::shared_ptr<plat::appmodel::IAppServiceConnection> connection;
    plat::EventToken token;
    {
        std::lock_guard lock(_mutex);
        connection = std::exchange(_connection, nullptr);
        token = std::exchange(_closedToken, {});
    }
    if (connection) {
        connection->RemoveServiceClosed(token);
    }
}

}  // namespace Brindlewave::AppService
