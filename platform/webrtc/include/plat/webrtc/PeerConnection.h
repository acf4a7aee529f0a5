#pragma once

// One peer connection: offer and answer, descriptions, ICE candidates, data channels,
// statistics and close. Members may be called from any thread; every completion and
// notification comes later, from an engine thread.

#include <memory>
#include <string>

#include "plat/webrtc/DataChannel.h"
#include "plat/webrtc/IceCandidate.h"
#include "plat/webrtc/PeerConnectionObserver.h"
#include "plat/webrtc/SessionDescription.h"
#include "plat/webrtc/Stats.h"

namespace plat::webrtc {

// Options of a new data channel; what is not here stays at the engine's default (reliable,
// ordered, negotiated in band).
struct DataChannelInit {
    std::string Protocol;
};

// Options of CreateOffer and CreateAnswer; all at the engine's defaults.
struct RTCOfferAnswerOptions {};

class PeerConnection {
public:
    PeerConnection() = default;
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;
    virtual ~PeerConnection() = default;

    // Complete `observer` with a new description, or with a failure text.
    virtual void CreateOffer(std::shared_ptr<CreateSessionDescriptionObserver> observer,
                             const RTCOfferAnswerOptions& options) = 0;
    virtual void CreateAnswer(std::shared_ptr<CreateSessionDescriptionObserver> observer,
                              const RTCOfferAnswerOptions& options) = 0;
    // Complete `observer` once the description is in force, or with a failure text (a null
    // description, a wrong state, a description the engine cannot use).
    virtual void SetLocalDescription(std::shared_ptr<SetSessionDescriptionObserver> observer,
                                     std::shared_ptr<SessionDescription> description) = 0;
    virtual void SetRemoteDescription(std::shared_ptr<SetSessionDescriptionObserver> observer,
                                      std::shared_ptr<SessionDescription> description) = 0;

    // False when the candidate cannot be used: no remote description yet, a media section
    // the remote description does not have, a closed connection.
    [[nodiscard]] virtual bool AddIceCandidate(std::shared_ptr<IceCandidate> candidate) = 0;

    // Throws plat::InvalidOperationException on a closed connection.
    [[nodiscard]] virtual std::shared_ptr<DataChannel> CreateDataChannel(
        const std::string& label, const DataChannelInit& init) = 0;

    // Ends the connection and its channels, for good.
    virtual void Close() = 0;

    // Null while there is none.
    [[nodiscard]] virtual std::shared_ptr<SessionDescription> CurrentLocalDescription() const = 0;
    [[nodiscard]] virtual std::shared_ptr<SessionDescription> CurrentRemoteDescription() const = 0;
    [[nodiscard]] virtual std::shared_ptr<SessionDescription> LocalDescription() const = 0;
    [[nodiscard]] virtual std::shared_ptr<SessionDescription> PendingLocalDescription() const = 0;
    [[nodiscard]] virtual std::shared_ptr<SessionDescription> PendingRemoteDescription() const = 0;
    [[nodiscard]] virtual std::shared_ptr<SessionDescription> RemoteDescription() const = 0;

    [[nodiscard]] virtual PeerConnectionSignalingState SignalingState() const = 0;
    [[nodiscard]] virtual webrtc::IceConnectionState IceConnectionState() const = 0;
    [[nodiscard]] virtual webrtc::IceGatheringState IceGatheringState() const = 0;

    // Each raises its callback's Completed once, with the entries in the engine's order.
    virtual void GetTransportStats(std::shared_ptr<TransportStatsCallback> callback) = 0;
    virtual void GetIceCandidatePairStats(
        std::shared_ptr<IceCandidatePairStatsCallback> callback) = 0;
    virtual void GetLocalIceCandidateStats(std::shared_ptr<IceCandidateStatsCallback> callback) = 0;
    virtual void GetRemoteIceCandidateStats(
        std::shared_ptr<IceCandidateStatsCallback> callback) = 0;
};

}  // namespace plat::webrtc
