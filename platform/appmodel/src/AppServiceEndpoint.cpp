/*
 * Runs one end of a message connection as a state machine that goes from not opened to open to
 * closed, never back. Outgoing messages wait in a map by id until the transport delivers the
 * response or the connection ends. Incoming requests and the peer's close share one queue, drained
 * on the delivery context once a RequestReceived handler exists, so they are raised in arrival
 * order. One mutex guards the state, the map and the queue; links, completions and handlers are
 * called after it is released, because they can call back in. The connection wrapper forwards to
 * the endpoint and adds a one-time open.
 */
#include "AppServiceEndpoint.h"

#include <atomic>
#include <utility>

#include "plat/TaskHooks.h"
#include "plat/appmodel/AppServiceTaskInstance.h"

namespace plat::appmodel {

AppServiceDeferral::~AppServiceDeferral() = default;

// The request is moved out under the lock and abandoned outside it, so of several calls only the
// first finds it. If a response was already started, AbandonUnanswered does nothing; otherwise it
// answers Failure.
void AppServiceDeferral::Complete() {
    std::shared_ptr<AppServiceRequest> request;
    {
        std::lock_guard lock(mutex_);
        request = std::move(request_);
    }
    if (request) {
        request->AbandonUnanswered();
    }
}

namespace detail {
namespace {

// A request received by an endpoint. Answered at most once; unanswered when its last
// reference goes, it is answered Failure.
class EndpointRequest final : public AppServiceRequest {
public:
    EndpointRequest(std::weak_ptr<AppServiceEndpoint> endpoint, std::int32_t id, ValueSet message)
        : endpoint_(std::move(endpoint)), id_(id), message_(std::move(message)) {}
    ~EndpointRequest() override { AbandonUnanswered(); }

    const ValueSet& Message() const noexcept override { return message_; }

    Task<AppServiceResponseStatus> SendResponseAsync(ValueSet message) override {
        // The exchange lets one caller through: a second response gets Failure without reaching
        // the link, and the destructor later finds the flag set and sends nothing. The flag stays
        // set even if sending fails, so a response cannot be retried.
        if (answered_.exchange(true)) {
            return FromResult(AppServiceResponseStatus::Failure);
        }
        // The reference is weak so that a handler can keep a request for long without keeping the
        // endpoint alive.
        const auto endpoint = endpoint_.lock();
        if (!endpoint) {
            return FromResult(AppServiceResponseStatus::Failure);
        }
        return endpoint->Respond(id_, AppServiceResponseStatus::Success, std::move(message));
    }

    void AbandonUnanswered() override {
        if (answered_.exchange(true)) {
            return;
        }
        if (const auto endpoint = endpoint_.lock()) {
            (void)endpoint->Respond(id_, AppServiceResponseStatus::Failure, {});
        }
    }

private:
    std::weak_ptr<AppServiceEndpoint> endpoint_;
    std::int32_t id_;
    ValueSet message_;
    std::atomic<bool> answered_{false};
};

}  // namespace

AppServiceEndpoint::AppServiceEndpoint(std::shared_ptr<SyncContext> delivery)
    : delivery_(std::move(delivery)) {}

AppServiceEndpoint::~AppServiceEndpoint() {
    Close();
}

bool AppServiceEndpoint::Attach(std::shared_ptr<IEndpointLink> link) {
    std::lock_guard lock(mutex_);
    // Close on an endpoint that was never opened moves it to Closed, so a transport that finishes
    // opening after that is refused here.
    if (state_ != State::NotOpened) {
        return false;
    }
    link_ = std::move(link);
    state_ = State::Open;
    return true;
}

bool AppServiceEndpoint::IsOpen() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Open;
}

bool AppServiceEndpoint::WasOpened() const {
    std::lock_guard lock(mutex_);
    return state_ != State::NotOpened;
}

Task<AppServiceResponse> AppServiceEndpoint::SendMessage(ValueSet message) {
    TaskCompletionSource<AppServiceResponse> response(
        TaskCreationOptions::RunContinuationsAsynchronously);
    std::shared_ptr<IEndpointLink> link;
    std::int32_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Open) {
            return FromResult(AppServiceResponse{AppServiceResponseStatus::Failure, {}});
        }
        id = ++lastId_;
        // Registered before the request is sent, since the response may arrive on another thread
        // before SendRequest returns, and DeliverResponse would then find no entry. The first id
        // is 1.
        pending_.emplace(id, response);
        link = link_;
    }
    link->SendRequest(id, std::move(message));
    return response.GetTask();
}

void AppServiceEndpoint::Close() {
    std::shared_ptr<IEndpointLink> link;
    Pending pending;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::NotOpened) {
            state_ = State::Closed;
            return;
        }
        // Whatever was held (requests, the peer's close) is dropped: nothing more is raised
        // on an end its owner closed.
        inbox_.clear();
        // Either the peer's close came first or this is a repeated Close: the link and the pending
        // sends are already taken, so only the inbox had to be cleared.
        if (state_ == State::Closed) {
            return;
        }
        state_ = State::Closed;
        link = std::move(link_);
        pending = TakePendingLocked();
    }
    if (link) {
        link->Close();
    }
    FailAll(pending);
}

EventToken AppServiceEndpoint::AddRequestReceived(
    IAppServiceConnection::RequestReceivedHandler handler) {
    // The handler is added first because Drain stops while there is none. On the delivery context
    // the drain runs inline, so held requests can reach the handler before the caller has its
    // token.
    const auto token = requestReceived_.Add(std::move(handler));
    ScheduleDrain();
    return token;
}

void AppServiceEndpoint::RemoveRequestReceived(EventToken token) {
    requestReceived_.Remove(token);
}

EventToken AppServiceEndpoint::AddServiceClosed(
    IAppServiceConnection::ServiceClosedHandler handler) {
    return serviceClosed_.Add(std::move(handler));
}

void AppServiceEndpoint::RemoveServiceClosed(EventToken token) {
    serviceClosed_.Remove(token);
}

void AppServiceEndpoint::DeliverRequest(std::int32_t id, ValueSet message) {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Open) {
            return;
        }
        inbox_.push_back({false, id, std::move(message), {}});
    }
    ScheduleDrain();
}

// Takes the entry out under the lock, so each id completes once: with 1 and 2 pending, a response
// for 2 completes that send and leaves 1 waiting, and another response for 2 returns false.
bool AppServiceEndpoint::DeliverResponse(std::int32_t id, AppServiceResponse response) {
    std::optional<TaskCompletionSource<AppServiceResponse>> waiting;
    {
        std::lock_guard lock(mutex_);
        const auto found = pending_.find(id);
        if (found == pending_.end()) {
            return false;
        }
        waiting.emplace(std::move(found->second));
        pending_.erase(found);
    }
    waiting->TrySetResult(std::move(response));
    return true;
}

void AppServiceEndpoint::DeliverClosed(AppServiceClosedStatus status) {
    Pending pending;
    std::function<void(AppServiceClosedStatus)> observer;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Open) {
            return;
        }
        state_ = State::Closed;
        link_.reset();
        pending = TakePendingLocked();
        // Queued behind the requests already held: with 5 and 6 waiting, the order raised is 5, 6,
        // close. Answers to those two then give Failure, since Respond needs the open state.
        inbox_.push_back({true, 0, {}, status});
        observer = std::exchange(endedObserver_, nullptr);
    }
    FailAll(pending);
    // Before the ServiceClosed it leads to: a provider that ends its task on that close must
    // still see the task canceled first, as the platform cancels it.
    if (observer) {
        auto notify = [observer = std::move(observer), status] {
            try {
                observer(status);
            } catch (...) {
                ReportUnhandledException(std::current_exception());
            }
        };
        if (delivery_->HasThreadAccess()) {
            notify();
        } else {
            (void)delivery_->TryPost(std::move(notify));
        }
    }
    ScheduleDrain();
}

void AppServiceEndpoint::SetEndedObserver(std::function<void(AppServiceClosedStatus)> observer) {
    std::lock_guard lock(mutex_);
    endedObserver_ = std::move(observer);
}

Task<AppServiceResponseStatus> AppServiceEndpoint::Respond(std::int32_t id,
                                                           AppServiceResponseStatus status,
                                                           ValueSet message) {
    std::shared_ptr<IEndpointLink> link;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Open) {
            return FromResult(AppServiceResponseStatus::Failure);
        }
        link = link_;
    }
    return link->SendResponse(id, status, std::move(message));
}

// Starts a drain unless one is already posted or running. draining_ is set here under the lock and
// cleared when Drain stops, so one loop at a time raises items, and a handler that causes another
// schedule does not nest a second loop.
void AppServiceEndpoint::ScheduleDrain() {
    {
        std::lock_guard lock(mutex_);
        if (draining_ || inbox_.empty()) {
            return;
        }
        draining_ = true;
    }
    if (delivery_->HasThreadAccess()) {
        Drain();
        return;
    }
    // The posted call holds a weak reference, so it does not extend the endpoint's life. If the
    // post is refused the flag must be cleared again, or no later call could start a drain; the
    // items stay queued.
    if (!delivery_->TryPost([weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->Drain();
            }
        })) {
        std::lock_guard lock(mutex_);
        draining_ = false;
    }
}

void AppServiceEndpoint::Drain() {
    for (;;) {
        Held item;
        {
            std::lock_guard lock(mutex_);
            // This check and the clearing of draining_ happen under one lock. An item queued just
            // before is seen here; one queued just after finds the flag clear and starts a new
            // drain, so none is stranded between the two.
            if (inbox_.empty() || !requestReceived_.HasHandlers()) {
                draining_ = false;
                return;
            }
            item = std::move(inbox_.front());
            inbox_.pop_front();
        }
        // An exception leaving this loop would leave draining_ set and stop delivery for good, so
        // it is reported and the next item follows.
        try {
            if (item.isClose) {
                serviceClosed_.Raise(item.status);
            } else {
                auto request = std::make_shared<EndpointRequest>(weak_from_this(), item.id,
                                                                 std::move(item.message));
                requestReceived_.Raise(
                    std::make_shared<AppServiceRequestReceivedEventArgs>(std::move(request)));
            }
        } catch (...) {
            ReportUnhandledException(std::current_exception());
        }
    }
}

AppServiceEndpoint::Pending AppServiceEndpoint::TakePendingLocked() {
    Pending taken = std::move(pending_);
    // A moved-from map is only guaranteed to be valid, not empty, so it is cleared explicitly.
    pending_.clear();
    return taken;
}

void AppServiceEndpoint::FailAll(Pending& pending) {
    for (auto& [id, waiting] : pending) {
        waiting.TrySetResult(AppServiceResponse{AppServiceResponseStatus::Failure, {}});
    }
    pending.clear();
}

EndpointConnection::EndpointConnection(std::shared_ptr<AppServiceEndpoint> endpoint, Opener opener,
                                       std::string serviceName, std::string familyName)
    : endpoint_(std::move(endpoint)),
      opener_(std::move(opener)),
      serviceName_(std::move(serviceName)),
      familyName_(std::move(familyName)) {}

EndpointConnection::~EndpointConnection() {
    endpoint_->Close();
}

std::string EndpointConnection::AppServiceName() const {
    std::lock_guard lock(mutex_);
    return serviceName_;
}

void EndpointConnection::SetAppServiceName(std::string name) {
    std::lock_guard lock(mutex_);
    serviceName_ = std::move(name);
}

std::string EndpointConnection::PackageFamilyName() const {
    std::lock_guard lock(mutex_);
    return familyName_;
}

void EndpointConnection::SetPackageFamilyName(std::string familyName) {
    std::lock_guard lock(mutex_);
    familyName_ = std::move(familyName);
}

Task<AppServiceConnectionStatus> EndpointConnection::OpenAsync() {
    Opener opener;
    std::string serviceName;
    std::string familyName;
    {
        std::lock_guard lock(mutex_);
        // One attempt per connection: openCalled_ is set before the opener runs, so a second call
        // returns Unknown even if the first is still running or has failed. An end without an
        // opener is refused the same way.
        if (openCalled_ || !opener_ || endpoint_->WasOpened()) {
            return FromResult(AppServiceConnectionStatus::Unknown);
        }
        openCalled_ = true;
        opener = std::move(opener_);
        serviceName = serviceName_;
        familyName = familyName_;
    }
    return opener(std::move(serviceName), std::move(familyName), endpoint_);
}

Task<AppServiceResponse> EndpointConnection::SendMessageAsync(ValueSet message) {
    return endpoint_->SendMessage(std::move(message));
}

EventToken EndpointConnection::AddRequestReceived(RequestReceivedHandler handler) {
    return endpoint_->AddRequestReceived(std::move(handler));
}

void EndpointConnection::RemoveRequestReceived(EventToken token) {
    endpoint_->RemoveRequestReceived(token);
}

EventToken EndpointConnection::AddServiceClosed(ServiceClosedHandler handler) {
    return endpoint_->AddServiceClosed(std::move(handler));
}

void EndpointConnection::RemoveServiceClosed(EventToken token) {
    endpoint_->RemoveServiceClosed(token);
}

void EndpointConnection::Close() {
    endpoint_->Close();
}

void ActivateProvider(const std::shared_ptr<AppServiceEndpoint>& endpoint,
                      std::shared_ptr<AppServiceTriggerDetails> details,
                      const AppServiceActivationHandler& handler) {
    auto instance = AppServiceTaskInstance::Create(std::move(details));
    // The observer holds the instance weakly: the instance reaches the connection through its
    // details, and a strong reference stored in the endpoint could close a cycle. It is set before
    // the handler runs, so a close that arrives during the handler still cancels the task.
    endpoint->SetEndedObserver([weak = std::weak_ptr(instance)](AppServiceClosedStatus) {
        if (const auto running = weak.lock(); running && !running->IsEnded()) {
            running->Cancel(BackgroundTaskCancellationReason::ResourceRevocation);
        }
    });
    instance->RunHandler(handler);
}

}  // namespace detail
}  // namespace plat::appmodel
