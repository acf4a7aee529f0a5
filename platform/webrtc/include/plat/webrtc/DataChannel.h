#pragma once

// The data-channel part of the WebRTC engine layer: one channel end, its observer and the
// buffers it carries. The engine calls observers only from its own threads, never inside the
// caller's call.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/Event.h"

namespace plat::webrtc {

enum class DataState : std::int32_t {
    Connecting = 0,
    Open = 1,
    Closing = 2,
    Closed = 3,
};

// One message: its bytes and whether the sender marked it binary (false: text).
struct DataBuffer {
    std::vector<std::uint8_t> data;
    bool binary = true;
};

// What a channel tells its user. The events are raised on an engine thread.
class DataChannelObserver {
public:
    // Bytes left the send queue; the argument is how many.
    Event<std::uint64_t> BufferedAmountChange;
    // The channel's state changed; read the new one from the channel.
    Event<> StateChange;
    // A message arrived from the peer.
    Event<const DataBuffer&> Message;
};

class DataChannel {
public:
    DataChannel() = default;
    DataChannel(const DataChannel&) = delete;
    DataChannel& operator=(const DataChannel&) = delete;
    virtual ~DataChannel() = default;

    [[nodiscard]] virtual std::string Label() const = 0;
    [[nodiscard]] virtual std::string Protocol() const = 0;
    [[nodiscard]] virtual DataState State() const = 0;
    // Why a closed channel closed; empty for a normal close and while it is not closed.
    [[nodiscard]] virtual std::string Error() const = 0;
    // Bytes queued for sending and not yet sent, at this moment.
    [[nodiscard]] virtual std::uint64_t BufferedAmount() const = 0;

    // Queues one message. False when the channel does not take it (not open, or refused);
    // nothing is queued then. Safe from any thread.
    [[nodiscard]] virtual bool Send(DataBuffer buffer) = 0;

    // Observers are held until unregistered; registering one twice has no further effect.
    virtual void RegisterObserver(std::shared_ptr<DataChannelObserver> observer) = 0;
    virtual void UnregisterObserver(const std::shared_ptr<DataChannelObserver>& observer) = 0;
};

}  // namespace plat::webrtc
