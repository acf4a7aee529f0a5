#pragma once

// App services in memory: providers register under a package family name and a service name;
// clients open connections with a caller family name of the test's choosing. Every event and
// activation is delivered on the bus's one FIFO delivery thread, in the order things were
// sent. The controls let a test fail and delay what the platform would.
//
// Threads: every member is safe from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/SyncContext.h"
#include "plat/Task.h"
#include "plat/ValueSet.h"
#include "plat/appmodel/AppServiceConnection.h"

namespace plat::appmodel {

// One thing that reached an end of a connection.
struct AppServiceBusRecord {
    enum class Kind { Request, Response, Closed };
    Kind kind = Kind::Request;
    std::int32_t id = 0;      // the request's id at its sender (requests and responses)
    std::int32_t status = 0;  // AppServiceResponseStatus or AppServiceClosedStatus
    ValueSet message;

    friend bool operator==(const AppServiceBusRecord&, const AppServiceBusRecord&) = default;
};

class AppServiceBus {
public:
    // Called on the delivery thread with each incoming connection (an AppServiceTaskInstance).
    using ProviderHandler = AppServiceActivationHandler;

    [[nodiscard]] static std::shared_ptr<AppServiceBus> Create();
    AppServiceBus(const AppServiceBus&) = delete;
    AppServiceBus& operator=(const AppServiceBus&) = delete;
    // Stops delivering; what was not delivered yet is dropped. Off the delivery thread, waits
    // for a delivery already running to end, so no handler runs after the bus is gone.
    ~AppServiceBus();

    // Registers (or replaces) the provider of `serviceName` in the app `familyName`.
    void RegisterProvider(std::string familyName, std::string serviceName, ProviderHandler handler);

    // A client connection whose caller, as providers see it, is `callerFamilyName`. Opening
    // gives AppNotInstalled for a family without providers, AppServiceUnavailable for a
    // service its app does not provide.
    [[nodiscard]] std::shared_ptr<IAppServiceConnection> CreateConnection(
        std::string callerFamilyName);
    [[nodiscard]] std::shared_ptr<IAppServiceConnectionFactory> ConnectionFactory(
        std::string callerFamilyName);

    [[nodiscard]] std::shared_ptr<SyncContext> DeliveryContext() const;

    // ---- Test controls ----
    // The next OpenAsync returns `status` (anything but Success leaves it unopened).
    void ForceNextOpenStatus(AppServiceConnectionStatus status);
    // The next request sent, by either end of any connection, does not reach its peer and
    // completes with `status`.
    void FailNextSend(AppServiceResponseStatus status);
    // The next response sent returns `status` and does not reach its requester, which gets
    // Failure.
    void FailNextResponse(AppServiceResponseStatus status);
    // Responses sent from now on are kept back (their senders see Success) until released,
    // then delivered in order.
    void HoldResponses();
    void ReleaseResponses();
    // The platform ends the connection of `end`: both of its ends raise ServiceClosed(status).
    void CloseConnection(const IAppServiceConnection& end, AppServiceClosedStatus status);
    // What reached `end`, in order (empty for a connection the bus does not know).
    [[nodiscard]] std::vector<AppServiceBusRecord> Received(const IAppServiceConnection& end) const;
    // The other end of `end`'s connection, while it lives.
    [[nodiscard]] std::shared_ptr<IAppServiceConnection> PeerOf(
        const IAppServiceConnection& end) const;
    // Completes once everything sent or posted before the call has been delivered.
    [[nodiscard]] Task<void> Flush();

    struct Impl;
    explicit AppServiceBus(std::shared_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace plat::appmodel
