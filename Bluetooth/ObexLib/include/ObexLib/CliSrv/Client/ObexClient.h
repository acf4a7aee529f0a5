#pragma once

// Sends one OBEX request at a time over a client connection and returns the peer's response.
// A strict request-response pump: it does not interpret response codes, does not follow
// CONTINUE, does not split bodies and adds no headers.
//
// Threads. RequestAsync may be called from any thread; requests are sent one after the other
// in arrival order (write, read, write, read). Continuations run where the transport
// completed. A request in flight keeps its client alive.
//
// Time limits. Each write must finish within WriteTimeout, or the link is closed and the
// request fails with ObexFatalTimeoutException. Each response must arrive within Timeout, or
// the request fails with plat::TimeoutException; the unfinished read is kept, and the next
// request first waits (within its own Timeout) for that late response and discards it, so
// every request gets its own response. If it still has not come, that request fails with the
// time-out error and writes nothing.
//
// Dispose never blocks: it closes the connection (a pending request then ends with
// plat::OperationCanceledException) and later requests fail with
// plat::ObjectDisposedException.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "Common/Tasks/AsyncLock.h"
#include "ObexLib/Io/IObexConnection.h"
#include "ObexLib/Packets/ObexRequest.h"
#include "ObexLib/Packets/ObexResponse.h"
#include "plat/Clock.h"

namespace ObexLib::CliSrv::Client {

class ObexClient final : public std::enable_shared_from_this<ObexClient> {
public:
    static constexpr plat::Duration DefaultTimeout = std::chrono::milliseconds(10'000);
    static constexpr plat::Duration WriteTimeout = std::chrono::milliseconds(10'000);

    [[nodiscard]] static std::shared_ptr<ObexClient> Create(
        std::shared_ptr<Io::IObexClientConnection> connection);

    // An ObexConnectResponse when the request's operation code is exactly CONNECT (0x80).
    [[nodiscard]] plat::Task<std::shared_ptr<Packets::ObexResponse>> RequestAsync(
        std::shared_ptr<Packets::ObexRequest> request);

    [[nodiscard]] plat::Duration Timeout() const noexcept {
        return plat::Duration(timeout_.load());
    }
    void SetTimeout(plat::Duration timeout) noexcept { timeout_.store(timeout.count()); }

    void Dispose();

    struct Passkey {};
    ObexClient(Passkey, std::shared_ptr<Io::IObexClientConnection> connection);

private:
    using ResponseTask = plat::Task<std::shared_ptr<Packets::ObexResponse>>;

    plat::Task<std::shared_ptr<Packets::ObexResponse>> RequestLockedAsync(
        std::shared_ptr<Packets::ObexRequest> request);
    // Waits for a response left over by an earlier request and drops it; true when there was
    // none or it came (or failed) in time.
    plat::Task<bool> DrainLeftOverReadAsync();
    [[nodiscard]] ResponseTask StartRead(const Packets::ObexRequest& request);
    [[nodiscard]] std::optional<ResponseTask> TakeReadTask();

    std::shared_ptr<Io::IObexClientConnection> _connection;
    Brindlewave::Tasks::AsyncLock _semaphore;
    std::mutex _mutex;  // guards _readTask
    std::optional<ResponseTask> _readTask;
    std::atomic<bool> _disposing{false};
    std::atomic<plat::Duration::rep> timeout_{DefaultTimeout.count()};
};

}  // namespace ObexLib::CliSrv::Client
