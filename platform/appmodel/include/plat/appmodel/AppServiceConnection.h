#pragma once

// App services: a connection between two processes (or two parts of one) that carries request
// messages, each answered by one response. A client opens a connection to a service that
// another app provides; the provider receives the other end of it through a background
// activation whose trigger details name the service and the caller.
//
// Rules every implementation keeps:
// - Events are raised on the implementation's own threads, never inside a call of the user.
// - Requests, and a close, that arrive while RequestReceived has no handler are held and
//   delivered in arrival order once the first handler is added.
// - Each request is answered once: a second SendResponseAsync returns Failure and sends
//   nothing; a request whose deferral completes, or whose last reference goes, without an
//   answer is answered Failure.
// - Sends still waiting for their response complete with Failure when either end closes.
// - The peer of an end that closes sees ServiceClosed(Completed); of an end that vanished
//   (its process died, the transport broke), ServiceClosed(Unknown). Closing one's own end
//   raises nothing on it.
//
// Threads: every member is safe from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/ValueSet.h"
#include "plat/appmodel/AppServiceTypes.h"
#include "plat/appmodel/BackgroundTaskInstance.h"
#include "plat/appmodel/BackgroundTriggers.h"

namespace plat::appmodel {

class AppServiceRequest;

// Keeps a received request open after the RequestReceived handler returned.
class AppServiceDeferral {
public:
    explicit AppServiceDeferral(std::shared_ptr<AppServiceRequest> request)
        : request_(std::move(request)) {}
    AppServiceDeferral(const AppServiceDeferral&) = delete;
    AppServiceDeferral& operator=(const AppServiceDeferral&) = delete;
    ~AppServiceDeferral();

    // Lets go of the request; unanswered, it is answered Failure. Later calls do nothing.
    void Complete();

private:
    std::mutex mutex_;
    std::shared_ptr<AppServiceRequest> request_;
};

// One received request.
class AppServiceRequest {
public:
    AppServiceRequest() = default;
    AppServiceRequest(const AppServiceRequest&) = delete;
    AppServiceRequest& operator=(const AppServiceRequest&) = delete;
    virtual ~AppServiceRequest() = default;

    [[nodiscard]] virtual const ValueSet& Message() const noexcept = 0;
    // Sends the answer. Success once it has been handed to the connection; Failure when the
    // request was answered before or the connection has closed.
    [[nodiscard]] virtual Task<AppServiceResponseStatus> SendResponseAsync(ValueSet message) = 0;
    // Answers Failure unless answered before (what a completed deferral does).
    virtual void AbandonUnanswered() = 0;
};

class AppServiceRequestReceivedEventArgs {
public:
    explicit AppServiceRequestReceivedEventArgs(std::shared_ptr<AppServiceRequest> request)
        : request_(std::move(request)) {}

    [[nodiscard]] const std::shared_ptr<AppServiceRequest>& Request() const noexcept {
        return request_;
    }
    // A deferral that keeps the request alive until it is completed.
    [[nodiscard]] std::shared_ptr<AppServiceDeferral> GetDeferral() const {
        return std::make_shared<AppServiceDeferral>(request_);
    }

private:
    std::shared_ptr<AppServiceRequest> request_;
};

class IAppServiceConnection {
public:
    using RequestReceivedHandler =
        std::function<void(const std::shared_ptr<AppServiceRequestReceivedEventArgs>&)>;
    using ServiceClosedHandler = std::function<void(AppServiceClosedStatus)>;

    IAppServiceConnection() = default;
    IAppServiceConnection(const IAppServiceConnection&) = delete;
    IAppServiceConnection& operator=(const IAppServiceConnection&) = delete;
    // Closes.
    virtual ~IAppServiceConnection() = default;

    // The service and the family name of the app that provides it; set before OpenAsync.
    [[nodiscard]] virtual std::string AppServiceName() const = 0;
    virtual void SetAppServiceName(std::string name) = 0;
    [[nodiscard]] virtual std::string PackageFamilyName() const = 0;
    virtual void SetPackageFamilyName(std::string familyName) = 0;

    // Opens a client connection. Only Success opens it; a connection is opened once (a second
    // call, or one on a provider's end, returns Unknown).
    [[nodiscard]] virtual Task<AppServiceConnectionStatus> OpenAsync() = 0;

    // Sends a request and completes with the peer's response; Failure when the connection is
    // not open or closes first.
    [[nodiscard]] virtual Task<AppServiceResponse> SendMessageAsync(ValueSet message) = 0;

    virtual EventToken AddRequestReceived(RequestReceivedHandler handler) = 0;
    virtual void RemoveRequestReceived(EventToken token) = 0;
    virtual EventToken AddServiceClosed(ServiceClosedHandler handler) = 0;
    virtual void RemoveServiceClosed(EventToken token) = 0;

    // Closes this end; the peer sees ServiceClosed(Completed), this end raises nothing more.
    // Idempotent.
    virtual void Close() = 0;
};

// What a provider's activation carries: the service asked for, who asked, and the provider's
// end of the connection (already open). It stays open as long as the activation's task runs.
class AppServiceTriggerDetails final : public IBackgroundTriggerDetails {
public:
    AppServiceTriggerDetails(std::string name, std::string callerPackageFamilyName,
                             std::shared_ptr<IAppServiceConnection> connection)
        : name_(std::move(name)),
          caller_(std::move(callerPackageFamilyName)),
          connection_(std::move(connection)) {}

    [[nodiscard]] const std::string& Name() const noexcept { return name_; }
    // The caller's package family name as the platform established it; empty when the caller
    // is no package the platform can vouch for.
    [[nodiscard]] const std::string& CallerPackageFamilyName() const noexcept { return caller_; }
    [[nodiscard]] const std::shared_ptr<IAppServiceConnection>& AppServiceConnection()
        const noexcept {
        return connection_;
    }

private:
    std::string name_;
    std::string caller_;
    std::shared_ptr<IAppServiceConnection> connection_;
};

// How a provider receives each incoming connection: as a background activation whose trigger
// details are AppServiceTriggerDetails (see AppServiceTaskInstance.h).
using AppServiceActivationHandler = std::function<void(std::shared_ptr<IBackgroundTaskInstance>)>;

// Makes client connections: what code that opens app services is given.
class IAppServiceConnectionFactory {
public:
    IAppServiceConnectionFactory() = default;
    IAppServiceConnectionFactory(const IAppServiceConnectionFactory&) = delete;
    IAppServiceConnectionFactory& operator=(const IAppServiceConnectionFactory&) = delete;
    virtual ~IAppServiceConnectionFactory() = default;

    [[nodiscard]] virtual std::shared_ptr<IAppServiceConnection> CreateConnection() = 0;
};

}  // namespace plat::appmodel
