/*
 * Carries RPC messages over a WebRTC data channel and turns channel activity into events. Message
 * callbacks queue work on one event loop, where the read handler puts packets together; a finished
 * message is queued once more, decoded if there is an RPC message handler, and raised through
 * MainThreadDispatcher. Outgoing bytes go to the write handler, which fetches the current channel
 * at each write and fails once a close has dropped it. Channel callbacks and queued work hold weak
 * references to the transport, so neither keeps it alive while waiting.
 */
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/PwaPeerTransport.h"

#include <climits>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Serialization.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ThreadPool.h"
#include "proto_entities/rpc/rpc.pb.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::Threading::MainThreadDispatcher;

namespace {

constexpr const char* kReceiveLoopName = "PwaPeerTransport";
constexpr const char* kBinaryType = "arraybuffer";
constexpr std::int32_t kRequestType = RPC::Message::REQUEST;

}  // namespace

// ---- FlattenRpcMessage -----------------------------------------------------------------------

PwaPeerTransport::FlattenRpcMessage PwaPeerTransport::FlattenRpcMessage::FromBytes(
    std::span<const std::uint8_t> bytes) {
    RPC::Message message;
    // ParseFromArray takes an int, so a larger size is refused before the cast could change it.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) ||
        !message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        throw plat::FormatException("The message is not a valid RPC message.");
    }
    FlattenRpcMessage flat;
    flat.Type = message.type();
    if (message.has_response()) {
        const auto& response = message.response();
        flat.Error = response.error();
        flat.Ok = response.ok();
        // Set whenever a response is present, so an empty payload stays distinct from no response
        // at all.
        flat.Payload.emplace(response.payload().begin(), response.payload().end());
        flat.Seq = response.seq();
    }
    if (message.has_closed()) {
        flat.ClosedReason = message.closed().reason();
    }
    if (message.has_qos()) {
        flat.QosType = message.qos().type();
        flat.Service = message.qos().service();
    }
    return flat;
}

// ---- WriteHandler ----------------------------------------------------------------------------

namespace {

// Turns a dropped channel into an exception, so a write after a close fails instead of
// dereferencing null.
std::shared_ptr<WebRtc::RTCDataChannelWA> RequireChannel(
    std::shared_ptr<WebRtc::RTCDataChannelWA> channel) {
    if (!channel) {
        throw plat::InvalidOperationException("The data channel has closed.");
    }
    return channel;
}

}  // namespace

void PwaPeerTransport::WriteHandler::Write(std::span<const std::uint8_t> packet) {
    // A local copy per call: a close on another thread may drop the transport's reference.
    const auto channel = RequireChannel(_me.Channel());
    if (!channel->TrySend(packet)) {
        throw plat::IOException("The data channel did not take the packet.");
    }
}

// Throws after a close rather than returning 0, which would read as an empty buffer.
std::uint64_t PwaPeerTransport::WriteHandler::SendBufferSize() {
    return RequireChannel(_me.Channel())->BufferedAmount();
}

// ---- Construction and lifetime ---------------------------------------------------------------

std::shared_ptr<PwaPeerTransport> PwaPeerTransport::Create(
    std::shared_ptr<WebRtc::RTCDataChannelWA> peer) {
    if (!peer) {
        throw plat::ArgumentNullException("The data channel must not be null.");
    }
    // Done in two steps because Attach takes weak_from_this, which is empty until a shared_ptr
    // owns the object. Subscribing in the constructor would give callbacks that never find the
    // transport.
    std::shared_ptr<PwaPeerTransport> transport(new PwaPeerTransport(peer));
    transport->Attach(peer);
    return transport;
}

// Keeps the channel twice: _peer is the reference that a close drops, while _subscribedChannel is
// weak and lets Detach and the destructor still find the channel to unsubscribe from.
PwaPeerTransport::PwaPeerTransport(std::shared_ptr<WebRtc::RTCDataChannelWA> peer)
    : _peer(peer),
      _subscribedChannel(peer),
      _writeHandler(std::make_unique<WriteHandler>(*this)),
      _incomingDataDispatchQueue(plat::EventLoop::Start(kReceiveLoopName)) {
    // The read handler raises only inside DataArrived, which runs in our own work items.
    _readHandler.OnComposedData.Add([this](std::span<const std::uint8_t> bytes) {
        // The bytes are copied because the span may point into storage the read handler reuses for
        // the next packet. Queuing also means that OnComposed runs after DataArrived has returned
        // and let go of its lock.
        Enqueue([message = std::vector<std::uint8_t>(bytes.begin(), bytes.end())](
                    PwaPeerTransport& self) mutable { self.OnComposed(std::move(message)); });
    });
    _readHandler.OnParsingError.Add([this](const std::string& text) { OnReceiveError(text); });
}

void PwaPeerTransport::Attach(const std::shared_ptr<WebRtc::RTCDataChannelWA>& peer) {
    peer->BinaryType(kBinaryType);
    const std::weak_ptr<PwaPeerTransport> weak = weak_from_this();
    // Held across the subscriptions, so Detach cannot work on a half-filled set of tokens.
    std::lock_guard lock(_subscriptionMutex);
    _messageToken = peer->add_OnMessage([weak](const std::vector<std::uint8_t>& bytes) {
        if (auto self = weak.lock()) {
            self->Enqueue([bytes](PwaPeerTransport& transport) {
                transport._readHandler.DataArrived(bytes);
            });
        }
    });
    _openToken = peer->add_OnOpen([weak] {
        if (auto self = weak.lock()) {
            self->Enqueue([](PwaPeerTransport& transport) {
                transport.PostRaise(&PwaPeerTransport::_connectedEvent);
            });
            self->_connected.store(true);
        }
    });
    _closeToken = peer->add_OnClose([weak] {
        if (auto self = weak.lock()) {
            // Queued behind the packets that came before it, so those are read before the channel
            // is dropped.
            self->Enqueue([](PwaPeerTransport& transport) {
                // Dropped first, so a Disconnected handler already sees IsConnected() false.
                transport.DropChannel();
                // A paused send would wait for a drain notice that never comes: its pass now
                // finds no channel and fails the request.
                transport._writeHandler.BufferingChanged();
                transport.PostRaise(&PwaPeerTransport::_disconnectedEvent);
            });
        }
    });
    _errorToken = peer->add_OnError([weak](const std::string& text) {
        if (auto self = weak.lock()) {
            self->Enqueue([text](PwaPeerTransport& transport) {
                transport.PostRaise(&PwaPeerTransport::_errorEvent, text);
            });
        }
    });
    // The low notice comes when the buffered amount falls to this threshold or below, so
    // MAX_BUFFERED_AMOUNT is also the level at which the write handler is told that there is room
    // again.
    peer->BufferedAmountLowThreshold(MAX_BUFFERED_AMOUNT);
    _lowToken = peer->add_OnBufferedAmountLow([weak] {
        if (auto self = weak.lock()) {
            self->OnBufferedAmountLow();
        }
    });
    _connected.store(true);
}

PwaPeerTransport::~PwaPeerTransport() {
    if (auto channel = _subscribedChannel.lock()) {
        std::lock_guard lock(_subscriptionMutex);
        channel->remove_OnMessage(_messageToken);
        channel->remove_OnOpen(_openToken);
        channel->remove_OnClose(_closeToken);
        channel->remove_OnError(_errorToken);
        channel->remove_OnBufferedAmountLow(_lowToken);
    }
    auto queue =
        std::make_shared<std::unique_ptr<plat::EventLoop>>(std::move(_incomingDataDispatchQueue));
    if ((*queue)->HasThreadAccess()) {
        // The last reference went inside one of our own work items: the loop cannot wait
        // for itself, so another thread stops it once this item has returned. Should the pool
        // refuse, the loop is released here, which never joins its own thread.
        (void)plat::ThreadPool::Default()->TryPost([queue] { queue->reset(); });
        return;
    }
    queue->reset();  // stops the loop and waits for its thread
}

// ---- Receiving -------------------------------------------------------------------------------

void PwaPeerTransport::Enqueue(std::function<void(PwaPeerTransport&)> work) {
    // Refused while the loop shuts down: the work is dropped.
    (void)_incomingDataDispatchQueue->TryPost(
        [weak = weak_from_this(), work = std::move(work)]() mutable {
            // This may become the last reference, in which case the destructor runs here, on the
            // loop's own thread; it checks for that case.
            if (auto self = weak.lock()) {
                work(*self);
            }
        });
}

// Queues a marker behind the work present now; the task completes when the loop reaches it, so it
// does not cover anything queued later. If the loop refuses the marker, nothing would ever
// complete the task, so a completed one is returned instead.
plat::Task<void> PwaPeerTransport::WhenReceiveQueueDrained() {
    plat::TaskCompletionSource<void> drained;
    if (!_incomingDataDispatchQueue->TryPost([drained] { drained.SetResult(); })) {
        return plat::CompletedTask();
    }
    return drained.GetTask();
}

void PwaPeerTransport::OnComposed(std::vector<std::uint8_t> message) {
    // Decoding happens only for a subscriber; REQUEST messages reach script only as bytes.
    if (_rpcMessageEvent.HasHandlers()) {
        try {
            auto flat = FlattenRpcMessage::FromBytes(message);
            if (flat.Type != kRequestType) {
                PostRaise(&PwaPeerTransport::_rpcMessageEvent, flat.Type, std::move(flat.Error),
                          flat.Ok, std::move(flat.Payload), flat.Seq, flat.ClosedReason,
                          flat.QosType, std::move(flat.Service));
            }
        } catch (const std::exception& failure) {
            // A decoding failure raises Error, and the raw bytes still go out through Incoming
            // below.
            OnReceiveError(failure.what());
        }
    }
    PostRaise(&PwaPeerTransport::_incomingEvent, std::move(message));
}

void PwaPeerTransport::OnReceiveError(const std::string& text) {
    PostRaise(&PwaPeerTransport::_errorEvent, text);
}

// Raises an event through the dispatcher. The values are captured by value because the caller's
// frame may be gone when the handlers run, and the event is named by a member pointer so that it
// is resolved on a transport that is still alive. With no handler at this moment nothing is
// posted, so one added later does not get this event.
template <typename... Args, typename... Values>
void PwaPeerTransport::PostRaise(plat::Event<Args...> PwaPeerTransport::*event, Values... values) {
    if (!(this->*event).HasHandlers()) {
        return;
    }
    MainThreadDispatcher::InvokeAsync(
        [weak = weak_from_this(), event, values...] {
            if (auto self = weak.lock()) {
                DelegateExtensions::InvokeConditionally((*self).*event, *self, values...);
            }
        },
        false);
}

// ---- Sending ---------------------------------------------------------------------------------

plat::Task<void> PwaPeerTransport::Send(std::vector<std::uint8_t> buffer) {
    auto written = _writeHandler.Send(std::move(buffer));
    // Drops the bool but still passes on a failure, since co_await rethrows it. The task comes in
    // as a parameter, not a capture: a coroutine's frame owns its parameters, while captures would
    // die with the temporary lambda.
    return [](plat::Task<bool> pending) -> plat::Task<void> {
        (void)co_await pending.ConfigureAwait(false);
    }(std::move(written));
}

plat::Task<void> PwaPeerTransport::SerializeAndSend(
    std::string method, std::optional<std::vector<std::uint8_t>> payload, std::uint32_t seq) {
    std::vector<std::uint8_t> bytes;
    // A failure while building or serializing the request becomes a faulted task, so the caller
    // meets it when awaiting instead of at the call.
    try {
        auto request = std::make_shared<Serialization::Entities::Request>();
        request->Method(std::move(method));
        request->Payload(std::move(payload));
        request->Seq(seq);
        Serialization::Entities::Message message;
        message.Type(kRequestType);
        message.Request(std::move(request));
        bytes = Serialization::Serialization::SerializeSync(&message);
    } catch (...) {
        return plat::FromException<void>(std::current_exception());
    }
    return Send(std::move(bytes));
}

// True when no send is pending; it does not look at whether the channel is open.
bool PwaPeerTransport::CanSend() const noexcept {
    return !_writeHandler.IsSendPending();
}

void PwaPeerTransport::OnBufferedAmountLow() {
    // The write handler goes first, so a paused send can use the freed room. The event is raised
    // only if nothing is pending after that, which is when CanSend would return true.
    _writeHandler.BufferingChanged();
    if (!_writeHandler.IsSendPending()) {
        PostRaise(&PwaPeerTransport::_sendBufferChangedEvent);
    }
}

// ---- Connection state ------------------------------------------------------------------------

std::shared_ptr<WebRtc::RTCDataChannelWA> PwaPeerTransport::Channel() const {
    // Returns a copy, so the caller's channel stays alive even if a close drops _peer meanwhile.
    std::lock_guard lock(_peerMutex);
    return _peer;
}

void PwaPeerTransport::DropChannel() {
    std::shared_ptr<WebRtc::RTCDataChannelWA> dropped;  // released outside the lock
    {
        std::lock_guard lock(_peerMutex);
        // Moving out leaves _peer null, which later writes see as a closed channel.
        dropped = std::move(_peer);
    }
    _connected.store(false);
}

bool PwaPeerTransport::IsConnected() const noexcept {
    return _connected.load();
}

// Ends the message, open, close and error subscriptions but leaves _peer and the low-buffer
// subscription in place, so a paused send can still be resumed. Swapping each token for an empty
// one keeps a second call, or the destructor, from handing in the old token again.
void PwaPeerTransport::Detach() {
    auto channel = _subscribedChannel.lock();
    if (!channel) {
        return;
    }
    std::lock_guard lock(_subscriptionMutex);
    channel->remove_OnMessage(std::exchange(_messageToken, {}));
    channel->remove_OnOpen(std::exchange(_openToken, {}));
    channel->remove_OnClose(std::exchange(_closeToken, {}));
    channel->remove_OnError(std::exchange(_errorToken, {}));
}

// ---- Events ----------------------------------------------------------------------------------

plat::EventToken PwaPeerTransport::add_Connected(PwaPeerTransportVoid handler) {
    return _connectedEvent.Add(std::move(handler));
}
plat::EventToken PwaPeerTransport::add_Disconnected(PwaPeerTransportVoid handler) {
    return _disconnectedEvent.Add(std::move(handler));
}
plat::EventToken PwaPeerTransport::add_Error(PwaPeerTransportString handler) {
    return _errorEvent.Add(std::move(handler));
}
plat::EventToken PwaPeerTransport::add_Incoming(PwaPeerTransportByteArray handler) {
    return _incomingEvent.Add(std::move(handler));
}
plat::EventToken PwaPeerTransport::add_RpcMessage(PwaPeerTransportRpcMessage handler) {
    // The first handler here turns on decoding in OnComposed; without one, messages go out as
    // bytes alone.
    return _rpcMessageEvent.Add(std::move(handler));
}
plat::EventToken PwaPeerTransport::add_SendBufferChanged(PwaPeerTransportVoid handler) {
    return _sendBufferChangedEvent.Add(std::move(handler));
}
void PwaPeerTransport::remove_Connected(plat::EventToken token) {
    _connectedEvent.Remove(token);
}
void PwaPeerTransport::remove_Disconnected(plat::EventToken token) {
    _disconnectedEvent.Remove(token);
}
void PwaPeerTransport::remove_Error(plat::EventToken token) {
    _errorEvent.Remove(token);
}
void PwaPeerTransport::remove_Incoming(plat::EventToken token) {
    _incomingEvent.Remove(token);
}
void PwaPeerTransport::remove_RpcMessage(plat::EventToken token) {
    _rpcMessageEvent.Remove(token);
}
void PwaPeerTransport::remove_SendBufferChanged(plat::EventToken token) {
    _sendBufferChangedEvent.Remove(token);
}

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
