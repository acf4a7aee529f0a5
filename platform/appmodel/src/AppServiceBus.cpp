/*
 * Connects app service clients and providers inside one process, carrying each request, response
 * and close as work posted to a single event loop thread. Opening a client looks up the provider's
 * handler, builds the provider's end, links both ends through a shared pair record and activates
 * the provider on that thread. What reaches each end is recorded just before it is delivered, so
 * callers can inspect the traffic afterwards. One mutex guards the provider table, the pairs,
 * their records and the switches that force failures or hold responses; it is released before
 * handlers or deliveries run.
 */
#include "plat/appmodel/AppServiceBus.h"

#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "AppServiceEndpoint.h"
#include "plat/EventLoop.h"
#include "plat/TaskCompletionSource.h"

namespace plat::appmodel {

using detail::ActivateProvider;
using detail::AppServiceEndpoint;
using detail::EndpointConnection;

namespace {

// The two ends of one connection and what reached each. Side 0 is the client, 1 the provider.
struct PairRecord {
    // Weak, so that the bus's records do not keep either end alive; a delivery to an end that is
    // gone is still recorded but goes no further.
    std::array<std::weak_ptr<AppServiceEndpoint>, 2> endpoints;
    std::array<std::weak_ptr<IAppServiceConnection>, 2> connections;
    // Compared by address only and never dereferenced, so they may outlast the connections they
    // name.
    std::array<const IAppServiceConnection*, 2> identities{nullptr, nullptr};
    std::array<std::vector<AppServiceBusRecord>, 2> received;  // under the bus's mutex
};

}  // namespace

struct AppServiceBus::Impl : std::enable_shared_from_this<AppServiceBus::Impl> {
    Impl() : loop(EventLoop::Start("AppServiceBus")) {}

    // Runs `work` on the delivery thread; dropped once the bus is gone.
    void Post(Work work) { (void)loop->TryPost(std::move(work)); }

    void Record(const std::shared_ptr<PairRecord>& pair, int side, AppServiceBusRecord record) {
        std::lock_guard lock(mutex);
        pair->received[static_cast<std::size_t>(side)].push_back(std::move(record));
    }

    // Takes the mutex itself, so callers must not hold it. The pair is returned as a shared
    // pointer, which stays valid even if a later Open prunes it from the list.
    std::optional<std::pair<std::shared_ptr<PairRecord>, int>> Find(
        const IAppServiceConnection& end) const {
        std::lock_guard lock(mutex);
        for (const auto& pair : pairs) {
            for (int side = 0; side < 2; ++side) {
                if (pair->identities[static_cast<std::size_t>(side)] == &end) {
                    return std::make_pair(pair, side);
                }
            }
        }
        return std::nullopt;
    }

    Task<AppServiceConnectionStatus> Open(std::string caller, std::string serviceName,
                                          std::string familyName,
                                          std::shared_ptr<AppServiceEndpoint> client,
                                          std::weak_ptr<IAppServiceConnection> clientConnection);

    std::unique_ptr<EventLoop> loop;
    mutable std::mutex mutex;
    // Keyed by package family name, then by service name; the two levels let Open tell an unknown
    // app from an unknown service.
    std::map<std::string, std::map<std::string, ProviderHandler>> providers;
    std::vector<std::shared_ptr<PairRecord>> pairs;
    // This and the two failures below are one-shot: the first operation to look takes the value
    // and clears it, whichever connection it belongs to.
    std::optional<AppServiceConnectionStatus> forcedOpen;
    std::optional<AppServiceResponseStatus> failNextSend;
    std::optional<AppServiceResponseStatus> failNextResponse;
    bool holdResponses = false;
    // Filled only while holdResponses is set, and emptied in the order of arrival by
    // ReleaseResponses.
    std::deque<Work> heldResponses;
};

namespace {

// How one end reaches the other through the bus.
class BusLink final : public detail::IEndpointLink {
public:
    // The bus is held weakly because a connection may outlive it; each operation locks it first
    // and carries on only if it is still there.
    BusLink(std::weak_ptr<AppServiceBus::Impl> bus, std::shared_ptr<PairRecord> pair, int side)
        : bus_(std::move(bus)), pair_(std::move(pair)), side_(side) {}

    // With the bus gone the request is dropped without any response.
    void SendRequest(std::int32_t id, ValueSet message) override {
        const auto bus = bus_.lock();
        if (!bus) {
            return;
        }
        std::optional<AppServiceResponseStatus> failure;
        {
            std::lock_guard lock(bus->mutex);
            failure = std::exchange(bus->failNextSend, std::nullopt);
        }
        if (failure) {
            // A forced failure comes back to the sender's own side as a response with that status,
            // and the peer never sees the request. It is posted like a real response, so the
            // sender does not get it inside its own call.
            bus->Post([bus, pair = pair_, side = side_, id, status = *failure] {
                bus->Record(pair, side,
                            {AppServiceBusRecord::Kind::Response,
                             id,
                             static_cast<std::int32_t>(status),
                             {}});
                if (const auto self = pair->endpoints[static_cast<std::size_t>(side)].lock()) {
                    (void)self->DeliverResponse(id, {status, {}});
                }
            });
            return;
        }
        // The peer index is 1 - side: a client request (side 0) goes to the provider (side 1). The
        // captured bus keeps the shared state alive until the work has run.
        bus->Post([bus, pair = pair_, peer = 1 - side_, id, message = std::move(message)] {
            bus->Record(pair, peer, {AppServiceBusRecord::Kind::Request, id, 0, message});
            if (const auto target = pair->endpoints[static_cast<std::size_t>(peer)].lock()) {
                target->DeliverRequest(id, message);
            }
        });
    }

    // Returns the status for the responder, which is separate from what the peer receives. After
    // FailNextResponse the responder gets the chosen status while the peer gets Failure with an
    // empty message.
    Task<AppServiceResponseStatus> SendResponse(std::int32_t id, AppServiceResponseStatus status,
                                                ValueSet message) override {
        const auto bus = bus_.lock();
        if (!bus) {
            return FromResult(AppServiceResponseStatus::Failure);
        }
        std::optional<AppServiceResponseStatus> failure;
        bool hold = false;
        {
            std::lock_guard lock(bus->mutex);
            failure = std::exchange(bus->failNextResponse, std::nullopt);
            hold = bus->holdResponses;
        }
        if (failure) {
            status = AppServiceResponseStatus::Failure;
            message = {};
        }
        Work delivery = [bus, pair = pair_, peer = 1 - side_, id, status, message] {
            bus->Record(pair, peer,
                        {AppServiceBusRecord::Kind::Response, id, static_cast<std::int32_t>(status),
                         message});
            if (const auto target = pair->endpoints[static_cast<std::size_t>(peer)].lock()) {
                (void)target->DeliverResponse(id, {status, message});
            }
        };
        // A forced failure is never held; it is posted at once even while other responses wait.
        if (hold && !failure) {
            std::lock_guard lock(bus->mutex);
            // Checked again because ReleaseResponses may have run since the first look. Without
            // this, the response would join a queue that has just been emptied and wait until some
            // later release.
            if (bus->holdResponses) {
                bus->heldResponses.push_back(std::move(delivery));
                // The responder hears Success although the peer has yet to receive anything.
                return FromResult(AppServiceResponseStatus::Success);
            }
        }
        bus->Post(std::move(delivery));
        return FromResult(failure.value_or(AppServiceResponseStatus::Success));
    }

    // Tells only the other end. Responses being held are not in the loop yet, so the peer can see
    // the close before them.
    void Close() override {
        const auto bus = bus_.lock();
        if (!bus) {
            return;
        }
        bus->Post([bus, pair = pair_, peer = 1 - side_] {
            bus->Record(pair, peer,
                        {AppServiceBusRecord::Kind::Closed,
                         0,
                         static_cast<std::int32_t>(AppServiceClosedStatus::Completed),
                         {}});
            if (const auto target = pair->endpoints[static_cast<std::size_t>(peer)].lock()) {
                target->DeliverClosed(AppServiceClosedStatus::Completed);
            }
        });
    }

private:
    std::weak_ptr<AppServiceBus::Impl> bus_;
    std::shared_ptr<PairRecord> pair_;
    int side_;
};

std::shared_ptr<IAppServiceConnection> NewClient(std::weak_ptr<AppServiceBus::Impl> weakBus,
                                                 std::shared_ptr<SyncContext> delivery,
                                                 std::string caller) {
    auto endpoint = std::make_shared<AppServiceEndpoint>(std::move(delivery));
    // The opener names its connection to the bus's records; it is set right below, before
    // anyone can open.
    auto self = std::make_shared<std::weak_ptr<IAppServiceConnection>>();
    // The opener holds its own connection through a weak pointer; a strong one would form a cycle,
    // as the connection owns the opener, and neither would be freed.
    auto connection = std::make_shared<EndpointConnection>(
        endpoint,
        [weakBus, caller = std::move(caller), self](
            std::string serviceName, std::string familyName,
            std::shared_ptr<AppServiceEndpoint> client) -> Task<AppServiceConnectionStatus> {
            const auto bus = weakBus.lock();
            if (!bus) {
                return FromResult(AppServiceConnectionStatus::Unknown);
            }
            return bus->Open(caller, std::move(serviceName), std::move(familyName),
                             std::move(client), *self);
        });
    *self = connection;
    return connection;
}

class BusConnectionFactory final : public IAppServiceConnectionFactory {
public:
    BusConnectionFactory(std::weak_ptr<AppServiceBus::Impl> bus,
                         std::shared_ptr<SyncContext> delivery, std::string caller)
        : bus_(std::move(bus)), delivery_(std::move(delivery)), caller_(std::move(caller)) {}

    std::shared_ptr<IAppServiceConnection> CreateConnection() override {
        return NewClient(bus_, delivery_, caller_);
    }

private:
    std::weak_ptr<AppServiceBus::Impl> bus_;
    std::shared_ptr<SyncContext> delivery_;
    std::string caller_;
};

}  // namespace

// Settles a refusal at once, without building a provider end or recording a pair. Otherwise the
// returned task completes on the delivery thread, after the provider has been activated.
Task<AppServiceConnectionStatus> AppServiceBus::Impl::Open(
    std::string caller, std::string serviceName, std::string familyName,
    std::shared_ptr<AppServiceEndpoint> client,
    std::weak_ptr<IAppServiceConnection> clientConnection) {
    ProviderHandler handler;
    {
        std::lock_guard lock(mutex);
        // Looked at before the provider table, so a refusal can be forced with nothing registered.
        // A forced Success is used up too, but then the normal lookup decides.
        if (const auto forced = std::exchange(forcedOpen, std::nullopt);
            forced && *forced != AppServiceConnectionStatus::Success) {
            return FromResult(*forced);
        }
        const auto app = providers.find(familyName);
        if (app == providers.end()) {
            return FromResult(AppServiceConnectionStatus::AppNotInstalled);
        }
        const auto service = app->second.find(serviceName);
        if (service == app->second.end()) {
            return FromResult(AppServiceConnectionStatus::AppServiceUnavailable);
        }
        // Copied out so that the handler runs without the mutex and may call the bus itself.
        handler = service->second;
    }

    auto provider = std::make_shared<AppServiceEndpoint>(loop->Context());
    auto providerConnection =
        std::make_shared<EndpointConnection>(provider, nullptr, serviceName, caller);
    auto pair = std::make_shared<PairRecord>();
    pair->endpoints = {client, provider};
    // Must come before the next line, which moves clientConnection away.
    pair->identities = {clientConnection.lock().get(), providerConnection.get()};
    pair->connections = {std::move(clientConnection), providerConnection};
    (void)client->Attach(std::make_shared<BusLink>(weak_from_this(), pair, 0));
    (void)provider->Attach(std::make_shared<BusLink>(weak_from_this(), pair, 1));
    {
        std::lock_guard lock(mutex);
        // Drops pairs whose two ends are both gone, together with their records; a pair with one
        // end left is kept. Open is the only place that prunes.
        std::erase_if(pairs, [](const std::shared_ptr<PairRecord>& known) {
            return known->endpoints[0].expired() && known->endpoints[1].expired();
        });
        // Listed before the activation is posted, so the provider's handler can already find its
        // peer and its records.
        pairs.push_back(pair);
    }

    TaskCompletionSource<AppServiceConnectionStatus> opened(
        TaskCreationOptions::RunContinuationsAsynchronously);
    auto details = std::make_shared<AppServiceTriggerDetails>(
        std::move(serviceName), std::move(caller), std::move(providerConnection));
    // Capturing provider keeps the endpoint alive until activation, as the pair refers to it only
    // weakly.
    Post([handler = std::move(handler), details = std::move(details), provider,
          opened]() mutable {
        ActivateProvider(provider, std::move(details), handler);
        opened.TrySetResult(AppServiceConnectionStatus::Success);
    });
    return opened.GetTask();
}

AppServiceBus::AppServiceBus(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::shared_ptr<AppServiceBus> AppServiceBus::Create() {
    return std::make_shared<AppServiceBus>(std::make_shared<Impl>());
}

AppServiceBus::~AppServiceBus() {
    // Connections keep the delivery thread's state alive, so the loop itself may outlive the
    // bus and never be joined; the handlers' owners must not be left racing a delivery.
    auto stopped = impl_->loop->ShutdownNow();
    // On the loop's own thread a wait would never end, since the work now running has to finish
    // first.
    if (!impl_->loop->HasThreadAccess()) {
        stopped.Wait();
    }
}

void AppServiceBus::RegisterProvider(std::string familyName, std::string serviceName,
                                     ProviderHandler handler) {
    std::lock_guard lock(impl_->mutex);
    // Registering the same family and service again replaces the handler for later opens;
    // connections already open are not touched.
    impl_->providers[std::move(familyName)][std::move(serviceName)] = std::move(handler);
}

std::shared_ptr<IAppServiceConnection> AppServiceBus::CreateConnection(
    std::string callerFamilyName) {
    return NewClient(impl_, impl_->loop->Context(), std::move(callerFamilyName));
}

std::shared_ptr<IAppServiceConnectionFactory> AppServiceBus::ConnectionFactory(
    std::string callerFamilyName) {
    return std::make_shared<BusConnectionFactory>(impl_, impl_->loop->Context(),
                                                  std::move(callerFamilyName));
}

std::shared_ptr<SyncContext> AppServiceBus::DeliveryContext() const {
    return impl_->loop->Context();
}

void AppServiceBus::ForceNextOpenStatus(AppServiceConnectionStatus status) {
    std::lock_guard lock(impl_->mutex);
    impl_->forcedOpen = status;
}

void AppServiceBus::FailNextSend(AppServiceResponseStatus status) {
    std::lock_guard lock(impl_->mutex);
    impl_->failNextSend = status;
}

void AppServiceBus::FailNextResponse(AppServiceResponseStatus status) {
    std::lock_guard lock(impl_->mutex);
    impl_->failNextResponse = status;
}

// Affects responses only; requests, closes and forced failures still flow.
void AppServiceBus::HoldResponses() {
    std::lock_guard lock(impl_->mutex);
    impl_->holdResponses = true;
}

void AppServiceBus::ReleaseResponses() {
    std::deque<Work> released;
    {
        std::lock_guard lock(impl_->mutex);
        // Cleared under the same lock that empties the queue, so a response sent meanwhile is
        // either in this batch or posts itself.
        impl_->holdResponses = false;
        released = std::move(impl_->heldResponses);
        // A moved-from deque has unspecified contents, so it is emptied explicitly.
        impl_->heldResponses.clear();
    }
    for (auto& delivery : released) {
        impl_->Post(std::move(delivery));
    }
}

// Closes both ends with the given status, the client first, unlike an end's own Close, which
// informs only its peer. An end the bus does not know is ignored.
void AppServiceBus::CloseConnection(const IAppServiceConnection& end,
                                    AppServiceClosedStatus status) {
    const auto found = impl_->Find(end);
    if (!found) {
        return;
    }
    impl_->Post([bus = impl_, pair = found->first, status] {
        for (int side = 0; side < 2; ++side) {
            bus->Record(
                pair, side,
                {AppServiceBusRecord::Kind::Closed, 0, static_cast<std::int32_t>(status), {}});
            if (const auto target = pair->endpoints[static_cast<std::size_t>(side)].lock()) {
                target->DeliverClosed(status);
            }
        }
    });
}

std::vector<AppServiceBusRecord> AppServiceBus::Received(const IAppServiceConnection& end) const {
    const auto found = impl_->Find(end);
    if (!found) {
        return {};
    }
    // Find has released the mutex by now, so it is taken again to copy the list while deliveries
    // may be adding to it.
    std::lock_guard lock(impl_->mutex);
    return found->first->received[static_cast<std::size_t>(found->second)];
}

std::shared_ptr<IAppServiceConnection> AppServiceBus::PeerOf(
    const IAppServiceConnection& end) const {
    const auto found = impl_->Find(end);
    if (!found) {
        return nullptr;
    }
    // Null also when the peer's connection has been released. For the provider (side 1), 1 - 1
    // gives side 0, the client.
    return found->first->connections[static_cast<std::size_t>(1 - found->second)].lock();
}

// Posts a marker behind the work already queued. It does not wait for held responses, nor for work
// that is posted after it. The task is canceled if the loop no longer accepts work.
Task<void> AppServiceBus::Flush() {
    TaskCompletionSource<void> flushed(TaskCreationOptions::RunContinuationsAsynchronously);
    if (!impl_->loop->TryPost([flushed] { flushed.TrySetResult(); })) {
        flushed.TrySetCanceled();
    }
    return flushed.GetTask();
}

}  // namespace plat::appmodel
