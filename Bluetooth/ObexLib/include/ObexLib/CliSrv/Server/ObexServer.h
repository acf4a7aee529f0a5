#pragma once

// Accepts one client on a server connection and answers its requests one at a time through a
// handler, until an error other than a parsing error ends the exchange.
//
// Threads. The handler and OnError run on the thread that completed the read (no context is
// captured); the next read starts only after the response was written.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

#include "ObexLib/Io/IObexConnection.h"
#include "ObexLib/Packets/ObexRequest.h"
#include "ObexLib/Packets/ObexResponse.h"
#include "plat/Clock.h"
#include "plat/Event.h"

namespace ObexLib::CliSrv::Server {

class ObexServer final : public std::enable_shared_from_this<ObexServer> {
public:
    static constexpr plat::Duration DefaultTimeout = std::chrono::milliseconds(10'000);

    // Must return a response; returning null ends serving through OnError.
    using RequestHandler = std::function<std::shared_ptr<Packets::ObexResponse>(
        std::shared_ptr<Packets::ObexRequest>)>;

    [[nodiscard]] static std::shared_ptr<ObexServer> Create(
        std::shared_ptr<Io::IObexServerConnection> connection);

    // Waits for a client (a failure there fails the task), then serves; completes normally when
    // serving stops.
    [[nodiscard]] plat::Task<void> Run(RequestHandler requestHandler);

    // Time allowed for the rest of a request once its first byte has arrived.
    [[nodiscard]] plat::Duration Timeout() const noexcept {
        return plat::Duration(timeout_.load());
    }
    void SetTimeout(plat::Duration timeout) noexcept { timeout_.store(timeout.count()); }

    // Each error that ended or interrupted an exchange.
    [[nodiscard]] plat::Event<std::exception_ptr>& OnError() noexcept { return on_error_; }

    struct Passkey {};
    ObexServer(Passkey, std::shared_ptr<Io::IObexServerConnection> connection);

private:
    plat::Task<void> ListenForRequests(RequestHandler requestHandler);

    std::shared_ptr<Io::IObexServerConnection> _connection;
    std::atomic<plat::Duration::rep> timeout_{DefaultTimeout.count()};
    plat::Event<std::exception_ptr> on_error_;
};

}  // namespace ObexLib::CliSrv::Server
