#pragma once

// A client connection that notices a dead link while no request runs. Every interval it reads
// one byte under the read lock; the byte is kept and handed to the next read, so a request
// never loses a byte to the probe. When that read fails while the proxy is still open, the
// probe raises OnDisconnected once, on a pool thread, and ends.
//
// Threads. ReadAsync and WriteAsync follow IObexConnection (one reader, one writer); the
// probe's reads and the caller's are kept apart by the read lock. Dispose never waits: it
// closes the inner connection, which ends a pending probe read; the probe task holds the
// proxy until it has ended ("TickleSocket done.").

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "Common/Tasks/AsyncLock.h"
#include "ObexLib/Io/IObexConnection.h"
#include "plat/Cancellation.h"
#include "plat/Clock.h"
#include "plat/Event.h"

namespace ObexWrapper::ObexConnections {

class ObexClientConnectionProxy final
    : public ObexLib::Io::IObexClientConnection,
      public std::enable_shared_from_this<ObexClientConnectionProxy> {
public:
    [[nodiscard]] static std::shared_ptr<ObexClientConnectionProxy> Create(
        std::shared_ptr<ObexLib::Io::IObexClientConnection> connection,
        plat::Duration disconnectionDetectionInterval, std::shared_ptr<plat::IClock> clock);

    plat::Event<> OnDisconnected;

    // Opens the inner connection; the first success starts the probe.
    [[nodiscard]] plat::Task<void> EnsureInitAsync() override;
    // Exactly `length` bytes: those the probe read ahead first, then the inner connection's.
    [[nodiscard]] plat::Task<ObexLib::Bytes> ReadAsync(std::uint32_t length) override;
    [[nodiscard]] plat::Task<void> WriteAsync(ObexLib::Bytes data) override;
    void Dispose() override;

    // The running probe, for tests (invalid before the first EnsureInitAsync).
    [[nodiscard]] plat::Task<void> ProbeTask() const;

    struct Passkey {};
    ObexClientConnectionProxy(Passkey, std::shared_ptr<ObexLib::Io::IObexClientConnection> connection,
                              plat::Duration interval, std::shared_ptr<plat::IClock> clock);

private:
    [[nodiscard]] plat::Task<void> TickleSocketAsync();
    // Takes up to `length` read-ahead bytes.
    [[nodiscard]] ObexLib::Bytes TakePending(std::uint32_t length);

    const std::shared_ptr<ObexLib::Io::IObexClientConnection> _connection;
    Brindlewave::Tasks::AsyncLock _readSemaphore;
    std::mutex _pendingMutex;  // guards _pendingBytesStream
    std::deque<std::uint8_t> _pendingBytesStream;
    const plat::Duration _disconnectionDetectionInterval;
    const std::shared_ptr<plat::IClock> _clock;
    std::atomic<bool> _disconnectionDetectionFlowRaised{false};
    std::atomic<bool> _connected{true};
    plat::CancellationTokenSource _stopProbe;
    mutable std::mutex _atomicTickSocketWait;  // guards _tickleSocketTask
    plat::Task<void> _tickleSocketTask;
};

}  // namespace ObexWrapper::ObexConnections
