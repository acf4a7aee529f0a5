/*
 * Opens the app's services as a client and answers the requests that come in over them. OpenAsync
 * tries the window's services first and the background one only when the window's pipe service
 * cannot be opened. An opened service becomes a Link in `links_`, which ties a pipe, the protocol
 * on it and two subscriptions together. Requests go to the shared handler, and the first lost
 * connection runs `closed_`. `mutex_` guards `links_` and `closed_`, and is released before
 * outside code is called. The object has to be owned by a std::shared_ptr before OpenAsync.
 */
#include "LinkdeckCompanion/AppServiceLinks.h"

#include <fmt/format.h>

#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Factory/IClassFactory.h"
#include "Common/Logging/Logger.h"
#include "CommonUniversal/AppService/SafeAppServiceConnection.h"

namespace LinkdeckCompanion {
namespace {

using Brindlewave::AppService::AppServiceCreator;
using Brindlewave::AppService::AppServicePipe;
using Brindlewave::AppService::SafeAppServiceConnection;
using Brindlewave::Ipc::AsyncIpcPipe;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using plat::appmodel::AppServiceConnectionStatus;

// The companion has no container: each pipe's connections are made here, on the resolving
// thread, and a release only forgets them (the pipe disposes what it releases).
class ConnectionFactory final : public Brindlewave::Factory::IClassFactory {
protected:
    // The id is not looked at. The std::any holds a shared_ptr to exactly this type, which an
    // any_cast has to name.
    std::any ResolveService(const plat::ioc::ServiceId&, std::optional<std::string_view>,
                            const plat::ioc::Arguments&) override {
        return std::make_shared<SafeAppServiceConnection>();
    }
    std::vector<std::any> ResolveAllServices(const plat::ioc::ServiceId&) override { return {}; }
    void ReleaseInstance(const void*) override {}
};

// Nobody awaits this coroutine, so a failure has to end here in the log. Both parameters are taken
// by value, because they must outlive the event handler that started the reply.
plat::FireAndForget Reply(Brindlewave::Ipc::Respond respond, plat::ValueSet answer) {
    try {
        co_await respond(std::move(answer));
    } catch (...) {
        Logger::Log(level_enum::warn,
                    "failed answering: " + Brindlewave::Errors::ExceptionUtils::ToStringNoStack(
                                               std::current_exception()));
    }
}

}  // namespace

struct AppServiceLinks::Link {
    std::string serviceName;
    std::shared_ptr<AppServicePipe> pipe;
    std::shared_ptr<AsyncIpcPipe> protocol;
    plat::EventToken messageToken{};
    plat::EventToken stateToken{};

    // The subscriptions go first, so that our own disposal is not reported back as a lost
    // connection.
    void Release() {
        protocol->MessageReceived().Remove(messageToken);
        protocol->ConnectionStateChanged().Remove(stateToken);
        protocol->Dispose();
        pipe->ReleaseConnection();
    }
};

AppServiceLinks::AppServiceLinks(std::shared_ptr<plat::appmodel::IAppServiceConnectionFactory> connections,
                                 std::string appFamilyName, RequestHandler handler,
                                 std::function<void()> closed)
    : connections_(std::move(connections)),
      appFamilyName_(std::move(appFamilyName)),
      handler_(std::make_shared<const RequestHandler>(std::move(handler))),
      closed_(std::move(closed)) {}

AppServiceLinks::~AppServiceLinks() { Dispose(); }

plat::Task<bool> AppServiceLinks::OpenAsync() {
    // Keeps the object alive while the coroutine is suspended.
    const auto self = shared_from_this();
    const bool window = co_await Open(kPipeService);
    // Only the pipe service decides: when it opens and the life-cycle service does not, the result
    // is still true and the background service is not tried.
    if (window) {
        (void)co_await Open(kLifeCycleService);
        co_return true;
    }
    const bool background = co_await Open(kBackgroundService);
    co_return background;
}

plat::Task<bool> AppServiceLinks::Open(std::string_view serviceName) {
    auto link = std::make_unique<Link>();
    link->serviceName = std::string(serviceName);
    link->pipe = std::make_shared<AppServicePipe>(std::make_shared<ConnectionFactory>());
    link->protocol = std::make_shared<AsyncIpcPipe>(link->pipe, Brindlewave::Ipc::AsyncIpcMessageCoder{},
                                                    std::make_shared<Brindlewave::Tasks::PendingTasksStore>());
    // Subscribed before the open, so that no request can arrive unheard.
    const std::weak_ptr<AppServiceLinks> weak = weak_from_this();
    // Captures the handler and not this object, so answering does not depend on the object's
    // lifetime. The answer is worked out within the event; only sending it is asynchronous.
    link->messageToken = link->protocol->MessageReceived().Add(
        [handler = handler_](const plat::ValueSet& message, const Brindlewave::Ipc::Respond& respond) {
            Reply(respond, handler->Answer(message));
        });
    // Weak, because a strong pointer would close a circle: this object owns the link, the link its
    // protocol, and the protocol this callback.
    link->stateToken = link->protocol->ConnectionStateChanged().Add([weak](bool connected) {
        if (const auto self = weak.lock()) {
            self->OnConnectionState(connected);
        }
    });
    AppServiceCreator creator(link->pipe, connections_);
    const auto status = co_await creator.CreateAppService(link->serviceName, appFamilyName_);
    if (status != AppServiceConnectionStatus::Success) {
        Logger::Log(level_enum::warn, fmt::format("{0} not opened: {1}", link->serviceName,
                                                  plat::appmodel::ToString(status)));
        // The link has not entered `links_`, so Dispose would not find it.
        link->Release();
        co_return false;
    }
    // Read before the move below empties `link`. A connection lost this early is reported again
    // further down, which does no harm, as OnConnectionState acts once.
    const bool connected = link->protocol->IsConnected();
    Logger::Log("connected to " + link->serviceName);
    {
        std::lock_guard lock(mutex_);
        links_.push_back(std::move(link));
    }
    // Outside the lock, since OnConnectionState takes the same non-recursive mutex.
    if (!connected) {
        OnConnectionState(false);
    }
    co_return true;
}

std::vector<std::string> AppServiceLinks::OpenServices() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& link : links_) {
        names.push_back(link->serviceName);
    }
    return names;
}

void AppServiceLinks::OnConnectionState(bool connected) {
    if (connected) {
        return;
    }
    std::function<void()> closed;
    {
        std::lock_guard lock(mutex_);
        // Taking the callback out makes it run once: when two links are lost, the second finds it
        // empty.
        closed = std::exchange(closed_, nullptr);
    }
    if (closed) {
        Logger::Log("an app-service connection closed");
        // Called without the lock, so that the callback may itself lead to Dispose.
        closed();
    }
}

// May be called again, as the destructor does: a second call finds nothing to release. The
// callback is dropped first, so a deliberate end does not count as a lost connection, and the
// links are released outside the lock.
void AppServiceLinks::Dispose() {
    std::vector<std::unique_ptr<Link>> links;
    {
        std::lock_guard lock(mutex_);
        closed_ = nullptr;
        links.swap(links_);
    }
    for (auto& link : links) {
        link->Release();
    }
}

}  // namespace LinkdeckCompanion
