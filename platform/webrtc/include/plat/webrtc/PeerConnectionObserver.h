#pragma once

// What a peer connection tells its user, and the observers of its asynchronous operations.
// Every event here is raised on one of the engine's threads, never inside the call that
// caused it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "plat/Event.h"
#include "plat/webrtc/DataChannel.h"
#include "plat/webrtc/IceCandidate.h"
#include "plat/webrtc/MediaStreamTrack.h"
#include "plat/webrtc/SessionDescription.h"

namespace plat::webrtc {

enum class PeerConnectionSignalingState : std::int32_t {
    Stable = 0,
    HaveLocalOffer = 1,
    HaveLocalPrAnswer = 2,
    HaveRemoteOffer = 3,
    HaveRemotePrAnswer = 4,
    Closed = 5,
};

enum class IceGatheringState : std::int32_t {
    New = 0,
    Gathering = 1,
    Complete = 2,
};

enum class IceConnectionState : std::int32_t {
    IceConnectionNew = 0,
    IceConnectionChecking = 1,
    IceConnectionConnected = 2,
    IceConnectionCompleted = 3,
    IceConnectionFailed = 4,
    IceConnectionDisconnected = 5,
    IceConnectionClosed = 6,
    IceConnectionMax = 7,
};

// The connection as a whole (ICE and the secure transport over it).
enum class PeerConnectionState : std::int32_t {
    New = 0,
    Connecting = 1,
    Connected = 2,
    Disconnected = 3,
    Failed = 4,
    Closed = 5,
};

// The handler type of a signaling change, as script receives it.
using PeerConnectionObserverOnSignalingChangeDelegate =
    std::function<void(PeerConnectionSignalingState value)>;

class PeerConnectionObserver {
public:
    Event<PeerConnectionState> ConnectionChange;
    // The remote side opened a channel; this is its local end.
    Event<std::shared_ptr<webrtc::DataChannel>> DataChannel;
    // A local candidate was found; hand it to the remote side.
    Event<std::shared_ptr<webrtc::IceCandidate>> IceCandidate;
    Event<IceConnectionState> IceConnectionChange;
    Event<IceGatheringState> IceGatheringChange;
    // The session needs a new offer and answer.
    Event<> RenegotiationNeeded;
    Event<std::shared_ptr<RtpReceiver>> RemoveTrack;
    // A remote track arrived.
    Event<std::shared_ptr<RtpTransceiver>> Track;
    Event<PeerConnectionSignalingState> SignalingChange;
};

// Completion of CreateOffer and CreateAnswer: one of the two events, once.
class CreateSessionDescriptionObserver {
public:
    Event<std::shared_ptr<SessionDescription>> Success;
    Event<const std::string&> Failure;
};

// Completion of SetLocalDescription and SetRemoteDescription: one of the two events, once.
class SetSessionDescriptionObserver {
public:
    Event<> Success;
    Event<const std::string&> Failure;
};

// What a connection is built with besides its configuration.
class PeerConnectionDependencies {
public:
    explicit PeerConnectionDependencies(std::shared_ptr<PeerConnectionObserver> observer)
        : Observer(std::move(observer)) {}

    const std::shared_ptr<PeerConnectionObserver> Observer;
};

}  // namespace plat::webrtc
