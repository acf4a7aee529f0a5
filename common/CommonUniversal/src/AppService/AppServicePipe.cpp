#include "CommonUniversal/AppService/AppServicePipe.h"

#include <utility>

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "CommonUniversal/AppService/AppServiceError.h"

namespace Brindlewave::AppService {

using plat::appmodel::AppServiceClosedStatus;
using UiCommon::Logger;

namespace {

plat::Task<void> DiscardResponse(plat::Task<plat::ValueSet> sending) {
    (void)co_await sending;
}

// Raised on the connection's context; runs detached. A failure here is nobody's to catch: it
// goes to the unhandled-failure handling.
plat::FireAndForget OnRequestReceived(std::shared_ptr<AppServicePipe> pipe,
                                      std::shared_ptr<AppServiceIncomingRequestWrapper> wrapper) {
    Logger::LogFunction("OnRequestReceived");
    if (pipe->MessageReceived().HasHandlers()) {
        pipe->MessageReceived().Raise(wrapper->Message(), [wrapper](plat::ValueSet answer) {
            return wrapper->SendResponse(std::move(answer));
        });
    } else {
        // Nobody listens: answer at once so that the peer is never left waiting.
        co_await wrapper->SendResponse(plat::ValueSet{});
    }
}

}  // namespace

AppServicePipe::AppServicePipe(std::shared_ptr<Factory::IClassFactory> classFactory)
    : _classFactory(std::move(classFactory)) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<AppServicePipe> AppServicePipe::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<AppServicePipe>(
        resolver.Component<Factory::IClassFactory>("classFactory"));
}

void AppServicePipe::AssociateConnection(
    std::shared_ptr<plat::appmodel::IAppServiceConnection> connection) {
    Logger::LogFunction("AssociateConnection");
    auto safe = _classFactory->Resolve<SafeAppServiceConnection>();
    const std::weak_ptr<AppServicePipe> weak = weak_from_this();
    const SafeAppServiceConnection* identity = safe.get();
    Bound bound{safe, {}, {}};
    bound.requestToken = safe->RequestReceived().Add(
        [weak](const std::shared_ptr<AppServiceIncomingRequestWrapper>& wrapper) {
            if (const auto pipe = weak.lock()) {
                OnRequestReceived(pipe, wrapper);
            }
        });
    bound.closedToken = safe->ConnectionClosed().Add([weak, identity](AppServiceClosedStatus) {
        if (const auto pipe = weak.lock()) {
            Logger::LogFunction("OnConnectionClosed");
            pipe->Release(identity);
        }
    });
    Bound previous;
    {
        std::lock_guard lock(_lock);
        previous = std::exchange(_connection, bound);
    }
    if (previous.connection) {
        // Callers release first; one that did not must not leak the old connection.
        Finish(std::move(previous));
    }
    safe->Init(std::move(connection));
    NotifyStateChange(true);
}

void AppServicePipe::ReleaseConnection() {
    Logger::LogFunction("ReleaseConnection");
    Release(nullptr);
}

void AppServicePipe::Release(const SafeAppServiceConnection* only) {
    Bound released;
    {
        std::lock_guard lock(_lock);
        if (!_connection.connection || (only != nullptr && _connection.connection.get() != only)) {
            return;
        }
        released = std::exchange(_connection, {});
    }
    Finish(std::move(released));
}

void AppServicePipe::Finish(Bound released) {
    Logger::Log("releasing connection", "Release");
    released.connection->RequestReceived().Remove(released.requestToken);
    released.connection->ConnectionClosed().Remove(released.closedToken);
    _classFactory->Release(released.connection);
    // Whatever the factory does with it, a released connection ends closed.
    released.connection->Dispose();
    NotifyStateChange(false);
}

std::shared_ptr<SafeAppServiceConnection> AppServicePipe::Current() const {
    std::lock_guard lock(_lock);
    return _connection.connection;
}

plat::Task<void> AppServicePipe::SendMessage(plat::ValueSet message) {
    const auto connection = Current();
    if (!connection) {
        return plat::FromException(AppServiceException(AppServiceError::InvalidConnection));
    }
    return DiscardResponse(connection->SendRequest(std::move(message)));
}

plat::Task<plat::ValueSet> AppServicePipe::SendMessageWithResult(plat::ValueSet message) {
    const auto connection = Current();
    if (!connection) {
        return plat::FromException<plat::ValueSet>(
            AppServiceException(AppServiceError::InvalidConnection));
    }
    return connection->SendRequest(std::move(message));
}

bool AppServicePipe::IsConnected() const {
    return Current() != nullptr;
}

void AppServicePipe::NotifyStateChange(bool state) {
    Logger::Log(fmt::format("connected={0}", state ? "True" : "False"), "NotifyStateChange");
    ConnectionStateChanged_.Raise(state);
}

}  // namespace Brindlewave::AppService
