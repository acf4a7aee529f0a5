#pragma once

// Writes one outgoing message at a time as packets, with flow control.
//
// Before each packet, the first one included, the handler asks its writer how much the
// channel still holds; at or above the pause mark it stops and keeps the request pending at
// that packet. BufferingChanged() (called on each buffered-amount-low notice of the channel)
// continues the pending request where it stopped, once writing is allowed again.
//
// Threads: passes are serialized by a plain mutex held only over synchronous work, never
// while waiting. Send() runs its first pass on the calling thread and returns when that pass
// has ended (written, paused or failed); a resumed pass runs on the thread that calls
// BufferingChanged(). Completions are set after the mutex is released, so continuations may
// call back in.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/ITransportWriter.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/WriteRequest.h"
#include "plat/Task.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {

class PacketEncoder;

class TransportWriteHandler {
public:
    explicit TransportWriteHandler(std::unique_ptr<ITransportWriter> writer);
    ~TransportWriteHandler();
    TransportWriteHandler(const TransportWriteHandler&) = delete;
    TransportWriteHandler& operator=(const TransportWriteHandler&) = delete;

    // Writes `buffer` as packets. Completes with true once the last packet has been
    // written (at once for an empty buffer), or fails with the error that stopped it; a
    // failed request is no longer pending. While another request is pending, returns a task
    // already failed with plat::InvalidOperationException and leaves that request alone.
    // Never throws.
    [[nodiscard]] plat::Task<bool> Send(std::vector<std::uint8_t> buffer);

    // Continues the pending request, if any and if the channel has room. Never throws.
    void BufferingChanged();

    // True while a request is pending (paused, or in a pass).
    [[nodiscard]] bool IsSendPending() const noexcept;

private:
    enum class PassEnd { Written, Paused, Failed, NotPending, Busy };
    struct PassResult {
        PassEnd end;
        std::exception_ptr failure;
    };

    // One write pass for `request`; `fresh` for the first pass of a new request.
    PassResult SendInternal(const std::shared_ptr<WriteRequest>& request, bool fresh);
    PassResult WritePacketsLocked(const std::shared_ptr<WriteRequest>& pending);
    [[nodiscard]] bool CanSendLocked();
    void ClearPendingLocked();

    const std::unique_ptr<ITransportWriter> writer_;
    std::mutex mutex_;
    std::shared_ptr<WriteRequest> writeState_;
    std::atomic<bool> pending_{false};
    std::unique_ptr<PacketEncoder> encoder_;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
