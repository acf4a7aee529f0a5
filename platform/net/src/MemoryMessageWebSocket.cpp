/*
 * Plays a message WebSocket in memory. One set of calls acts as the client, while another scripts
 * the far side: it accepts or refuses connects, delivers messages, fails or holds sends and
 * closes. Both work on one State under a single mutex, which also records URIs, offered protocols,
 * sent messages and close frames for later inspection. Tasks complete while that mutex is held,
 * whereas events are posted to a separate event thread.
 */
#include "plat/net/MemoryMessageWebSocket.h"

#include <deque>
#include <functional>
#include <mutex>

#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

namespace plat::net {
namespace {

// Given to Closed listeners when a close carried no code; the recorded frame holds nullopt
// instead.
constexpr std::uint16_t kNoStatusReceived = 1005;

// Continuations must not run inline: these sources are completed with the mutex held, and a
// continuation that called back into the socket would deadlock on it.
template <typename T>
TaskCompletionSource<T> NewSource() {
    return TaskCompletionSource<T>(TaskCreationOptions::RunContinuationsAsynchronously);
}

std::exception_ptr Failure(std::int32_t hresult) {
    return std::make_exception_ptr(PlatformException(hresult, "The WebSocket operation failed."));
}

}  // namespace

struct MemoryMessageWebSocket::State {
    struct PendingSend {
        Bytes bytes;
        TaskCompletionSource<void> source;
    };

    mutable std::mutex mutex;
    std::unique_ptr<EventLoop> events = EventLoop::Start("ws-memory");
    Event<MessageReceivedEventArgs> messageReceived;
    Event<WebSocketClosedEventArgs> closed;

    std::vector<std::string> uris;
    std::vector<std::string> offered;
    std::optional<TaskCompletionSource<void>> pendingConnect;
    // Used up by one connect, as is the refusal below.
    std::optional<std::string> acceptedProtocol;  // an accept that came before the connect
    std::optional<std::int32_t> refusal;          // a refusal that came before the connect
    std::string protocol;
    bool connected = false;
    // Never cleared once set: it silences Deliver and turns a further close into a no-op for
    // listeners.
    bool ended = false;
    std::optional<std::int32_t> failNextSend;
    bool holdNextSend = false;
    std::deque<PendingSend> held;
    std::vector<Bytes> sent;
    std::vector<CloseFrame> closeFrames;

    // Raises on the event thread, so that handlers never run inside the caller's call.
    void Raise(std::function<void()> raise) { (void)events->TryPost(std::move(raise)); }

    void Deliver(SocketMessageType type, Bytes bytes) {
        // Posting under the mutex settles the race with a close: a message is either posted before
        // the connection ends or dropped.
        std::lock_guard lock(mutex);
        if (ended) {
            return;
        }
        // The bare this stays valid because the socket's destructor stops the event loop before
        // State is destroyed.
        Raise([this, type, bytes = std::move(bytes)]() mutable {
            messageReceived.Raise({type, std::move(bytes)});
        });
    }

    // Ends the connection once; the caller holds the mutex.
    void EndLocked(std::uint16_t code, std::string reason) {
        if (ended) {
            return;
        }
        ended = true;
        // Kept because the flag is cleared before the decision below needs it.
        const bool wasConnected = connected;
        connected = false;
        // Held sends fail with an abort and never show up in Sent().
        for (auto& send : held) {
            send.source.TrySetException(Failure(kOperationAborted));
        }
        held.clear();
        if (!wasConnected) {
            return;  // nothing opened, so nothing is reported closed
        }
        Raise([this, code, reason = std::move(reason)] { closed.Raise({code, reason}); });
    }
};

MemoryMessageWebSocket::MemoryMessageWebSocket() : state_(std::make_shared<State>()) {}

MemoryMessageWebSocket::~MemoryMessageWebSocket() {
    // Stops the event thread before the events it raises are destroyed.
    state_->events.reset();
}

// Settles at once if an accept or refusal is already stored, otherwise waits for AcceptConnect or
// RefuseConnect. The URI is recorded in every case, refused connects included.
Task<void> MemoryMessageWebSocket::ConnectAsync(std::string uri) {
    auto source = NewSource<void>();
    std::lock_guard lock(state_->mutex);
    state_->uris.push_back(std::move(uri));
    // With both stored, the refusal is used first and the accept stays for the next connect.
    if (state_->refusal) {
        source.TrySetException(Failure(*state_->refusal));
        state_->refusal.reset();
    } else if (state_->acceptedProtocol) {
        state_->protocol = *state_->acceptedProtocol;
        state_->acceptedProtocol.reset();
        state_->connected = true;
        source.TrySetResult();
    } else {
        state_->pendingConnect = source;
    }
    return source.GetTask();
}

MessageWebSocketInformation MemoryMessageWebSocket::Information() const {
    std::lock_guard lock(state_->mutex);
    return {state_->protocol};
}

void MemoryMessageWebSocket::SetSupportedProtocols(std::vector<std::string> protocols) {
    std::lock_guard lock(state_->mutex);
    state_->offered = std::move(protocols);
}

// The tests run in a fixed order, and a branch uses up only its own switch. With both FailNextSend
// and HoldNextSend set, the first send fails, the second is held and the third goes through, so
// Sent() lists the third before the second. A send while not connected leaves both switches set.
Task<void> MemoryMessageWebSocket::SendAsync(Bytes bytes) {
    auto source = NewSource<void>();
    std::lock_guard lock(state_->mutex);
    if (!state_->connected) {
        source.TrySetException(Failure(kOperationAborted));
    } else if (state_->failNextSend) {
        source.TrySetException(Failure(*state_->failNextSend));
        state_->failNextSend.reset();
    } else if (state_->holdNextSend) {
        state_->holdNextSend = false;
        state_->held.push_back({std::move(bytes), source});
    } else {
        state_->sent.push_back(std::move(bytes));
        source.TrySetResult();
    }
    return source.GetTask();
}

void MemoryMessageWebSocket::Close(std::int32_t code, std::string reason) {
    // Runs before anything is touched, so if it throws, no frame is recorded and the connection
    // stays as it was.
    ValidateClose(code, reason);
    std::lock_guard lock(state_->mutex);
    // The frame is recorded even if the connection has already ended or never opened; EndLocked
    // decides whether listeners hear of it. The reason is copied here because the next line moves
    // it.
    state_->closeFrames.push_back({static_cast<std::uint16_t>(code), reason});
    state_->EndLocked(static_cast<std::uint16_t>(code), std::move(reason));
}

void MemoryMessageWebSocket::CloseWithoutStatus() {
    std::lock_guard lock(state_->mutex);
    state_->closeFrames.push_back({std::nullopt, {}});
    state_->EndLocked(kNoStatusReceived, {});
}

Event<MessageReceivedEventArgs>& MemoryMessageWebSocket::MessageReceived() {
    return state_->messageReceived;
}

Event<WebSocketClosedEventArgs>& MemoryMessageWebSocket::Closed() { return state_->closed; }

// Completes a waiting connect, or else is kept for the next one. A second early accept replaces
// the first.
void MemoryMessageWebSocket::AcceptConnect(std::string protocol) {
    std::lock_guard lock(state_->mutex);
    if (!state_->pendingConnect) {
        state_->acceptedProtocol = std::move(protocol);
        return;
    }
    state_->protocol = std::move(protocol);
    state_->connected = true;
    state_->pendingConnect->TrySetResult();
    state_->pendingConnect.reset();
}

void MemoryMessageWebSocket::RefuseConnect(std::int32_t hresult) {
    std::lock_guard lock(state_->mutex);
    // As with an accept, a refusal that finds no connect waiting is stored for the next one.
    if (!state_->pendingConnect) {
        state_->refusal = hresult;
        return;
    }
    state_->pendingConnect->TrySetException(Failure(hresult));
    state_->pendingConnect.reset();
}

void MemoryMessageWebSocket::DeliverText(std::string text) {
    state_->Deliver(SocketMessageType::Utf8, Bytes(text.begin(), text.end()));
}

void MemoryMessageWebSocket::DeliverBinary(Bytes bytes) {
    state_->Deliver(SocketMessageType::Binary, std::move(bytes));
}

// Adds nothing to CloseFrames(), which lists just the closes made from this side.
void MemoryMessageWebSocket::CloseFromPeer(std::uint16_t code, std::string reason) {
    std::lock_guard lock(state_->mutex);
    state_->EndLocked(code, std::move(reason));
}

void MemoryMessageWebSocket::FailNextSend(std::int32_t hresult) {
    std::lock_guard lock(state_->mutex);
    state_->failNextSend = hresult;
}

// Holds a single send; those after it pass unless this is called again.
void MemoryMessageWebSocket::HoldNextSend() {
    std::lock_guard lock(state_->mutex);
    state_->holdNextSend = true;
}

// Held messages enter Sent() now, in the order they were held, behind any that were sent
// meanwhile. With none held it does nothing.
void MemoryMessageWebSocket::ReleaseHeldSend() {
    std::lock_guard lock(state_->mutex);
    for (auto& send : state_->held) {
        state_->sent.push_back(std::move(send.bytes));
        send.source.TrySetResult();
    }
    state_->held.clear();
}

std::vector<std::string> MemoryMessageWebSocket::ConnectedUris() const {
    std::lock_guard lock(state_->mutex);
    return state_->uris;
}

std::vector<std::string> MemoryMessageWebSocket::OfferedProtocols() const {
    std::lock_guard lock(state_->mutex);
    return state_->offered;
}

// A copy taken under the lock, so the caller can walk it while sends go on.
std::vector<Bytes> MemoryMessageWebSocket::Sent() const {
    std::lock_guard lock(state_->mutex);
    return state_->sent;
}

std::vector<MemoryMessageWebSocket::CloseFrame> MemoryMessageWebSocket::CloseFrames() const {
    std::lock_guard lock(state_->mutex);
    return state_->closeFrames;
}

bool MemoryMessageWebSocket::IsConnected() const {
    std::lock_guard lock(state_->mutex);
    return state_->connected;
}

}  // namespace plat::net
