#pragma once

// One end of an app-service connection, whatever carries it: the pending requests, the
// received ones waiting for a RequestReceived handler, the events, and the rules of
// AppServiceConnection.h. A transport attaches a link (how to reach the peer) and feeds the
// endpoint what arrives; the endpoint raises its events on the transport's delivery context.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "plat/Event.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/AppServiceConnection.h"

namespace plat::appmodel::detail {

// What an endpoint asks of its transport. Called from any thread, never under the endpoint's
// lock.
class IEndpointLink {
public:
    IEndpointLink() = default;
    IEndpointLink(const IEndpointLink&) = delete;
    IEndpointLink& operator=(const IEndpointLink&) = delete;
    virtual ~IEndpointLink() = default;

    // Carries a request to the peer; its response comes back through DeliverResponse (a
    // transport that cannot carry it delivers a failure status there).
    virtual void SendRequest(std::int32_t id, ValueSet message) = 0;
    // Carries the answer to the peer's request `id`.
    [[nodiscard]] virtual Task<AppServiceResponseStatus> SendResponse(
        std::int32_t id, AppServiceResponseStatus status, ValueSet message) = 0;
    // An orderly close: the peer learns Completed.
    virtual void Close() = 0;
};

class AppServiceEndpoint final : public std::enable_shared_from_this<AppServiceEndpoint> {
public:
    // Events are raised on `delivery`.
    explicit AppServiceEndpoint(std::shared_ptr<SyncContext> delivery);
    AppServiceEndpoint(const AppServiceEndpoint&) = delete;
    AppServiceEndpoint& operator=(const AppServiceEndpoint&) = delete;
    ~AppServiceEndpoint();

    // Opens the endpoint over `link`. False (and nothing changes) unless it was never opened.
    bool Attach(std::shared_ptr<IEndpointLink> link);
    [[nodiscard]] bool IsOpen() const;
    [[nodiscard]] bool WasOpened() const;

    [[nodiscard]] Task<AppServiceResponse> SendMessage(ValueSet message);
    // Local close: the link closes, pending sends fail, held events are dropped, nothing more
    // is raised here.
    void Close();

    EventToken AddRequestReceived(IAppServiceConnection::RequestReceivedHandler handler);
    void RemoveRequestReceived(EventToken token);
    EventToken AddServiceClosed(IAppServiceConnection::ServiceClosedHandler handler);
    void RemoveServiceClosed(EventToken token);

    // From the transport, any thread.
    void DeliverRequest(std::int32_t id, ValueSet message);
    // False when no request of ours waits for `id` (the transport treats that as a fault).
    bool DeliverResponse(std::int32_t id, AppServiceResponse response);
    // The connection ended from the other side or under us: pending sends fail, and the close
    // is raised after the requests that arrived before it.
    void DeliverClosed(AppServiceClosedStatus status);
    // `observer` runs once on the delivery context when the connection ends other than by this
    // end's Close (the peer closed or vanished, or the platform ended it), before ServiceClosed
    // and whether or not a handler is there to hear that. Set before the endpoint is handed out.
    void SetEndedObserver(std::function<void(AppServiceClosedStatus)> observer);

    // From a received request: answers the peer's request `id` (Failure, without sending,
    // once the connection has closed).
    [[nodiscard]] Task<AppServiceResponseStatus> Respond(std::int32_t id,
                                                         AppServiceResponseStatus status,
                                                         ValueSet message);

private:
    enum class State { NotOpened, Open, Closed };
    struct Held {
        bool isClose = false;
        std::int32_t id = 0;
        ValueSet message;
        AppServiceClosedStatus status = AppServiceClosedStatus::Unknown;
    };
    using Pending = std::map<std::int32_t, TaskCompletionSource<AppServiceResponse>>;

    // Runs the drain on the delivery context (inline when already there).
    void ScheduleDrain();
    void Drain();
    // Caller holds `mutex_`: moves the pending sends out, to be failed after unlocking.
    [[nodiscard]] Pending TakePendingLocked();
    static void FailAll(Pending& pending);

    std::shared_ptr<SyncContext> delivery_;
    mutable std::mutex mutex_;
    State state_ = State::NotOpened;
    std::shared_ptr<IEndpointLink> link_;
    std::int32_t lastId_ = 0;
    Pending pending_;
    std::deque<Held> inbox_;
    bool draining_ = false;
    Event<const std::shared_ptr<AppServiceRequestReceivedEventArgs>&> requestReceived_;
    Event<AppServiceClosedStatus> serviceClosed_;
    std::function<void(AppServiceClosedStatus)> endedObserver_;
};

// An IAppServiceConnection over an endpoint. A client's connection opens through `opener`;
// a provider's end is handed out already attached (no opener).
class EndpointConnection final : public IAppServiceConnection {
public:
    using Opener = std::function<Task<AppServiceConnectionStatus>(
        std::string serviceName, std::string familyName, std::shared_ptr<AppServiceEndpoint>)>;

    EndpointConnection(std::shared_ptr<AppServiceEndpoint> endpoint, Opener opener,
                       std::string serviceName = {}, std::string familyName = {});
    ~EndpointConnection() override;

    std::string AppServiceName() const override;
    void SetAppServiceName(std::string name) override;
    std::string PackageFamilyName() const override;
    void SetPackageFamilyName(std::string familyName) override;
    Task<AppServiceConnectionStatus> OpenAsync() override;
    Task<AppServiceResponse> SendMessageAsync(ValueSet message) override;
    EventToken AddRequestReceived(RequestReceivedHandler handler) override;
    void RemoveRequestReceived(EventToken token) override;
    EventToken AddServiceClosed(ServiceClosedHandler handler) override;
    void RemoveServiceClosed(EventToken token) override;
    void Close() override;

    [[nodiscard]] const std::shared_ptr<AppServiceEndpoint>& Endpoint() const noexcept {
        return endpoint_;
    }

private:
    std::shared_ptr<AppServiceEndpoint> endpoint_;
    mutable std::mutex mutex_;
    Opener opener_;
    bool openCalled_ = false;
    std::string serviceName_;
    std::string familyName_;
};

// Hands a provider's end of a new connection to `handler` as an AppServiceTaskInstance, which
// the platform cancels (ResourceRevocation) when the connection ends from the other side
// while the instance runs; the instance still ends only by its handler and its deferrals.
void ActivateProvider(const std::shared_ptr<AppServiceEndpoint>& endpoint,
                      std::shared_ptr<AppServiceTriggerDetails> details,
                      const AppServiceActivationHandler& handler);

}  // namespace plat::appmodel::detail
