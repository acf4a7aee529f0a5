#pragma once

// One WebRTC peer connection, for script: offer and answer, descriptions, ICE candidates,
// data channels, remote tracks, statistics and close.
//
// Threads: made on the script's thread, whose SyncContext it captures. Every engine
// notification is posted there (catching and logging what a step throws) and raised there
// through the conditional invocation, so all nine events arrive on the constructing thread.
// Asynchronous members complete on the engine thread that answered; awaiting them resumes on
// the awaiter's context. Members may be called from any thread.
//
// Keep-alive: the observers, callbacks and descriptions of operations in flight are listed
// until the operation ends, and the five latest descriptions set each way are kept. All of
// them are shared with the engine, so no lifetime depends on these lists; they and their log
// lines are kept for what they tell about the connection.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/WebRtc/MediaStream.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCDataChannelWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceCandidatePairStatsWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceCandidateStatsWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceCandidateWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCSessionDescriptionWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCTransportStatsWA.h"
#include "plat/Event.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/webrtc/PeerConnection.h"

namespace LinkdeckPwa::WebObjects::WebRtc {

using RTCeerConnection_OnConnectionStateChangeDelegateWA = std::function<void()>;
using RTCPeerConnection_OnDataChannelDelegateWA =
    std::function<void(const std::shared_ptr<RTCDataChannelWA>& dataChannel)>;
using RTCPeerConnection_OnIceCandidateDelegateWA =
    std::function<void(const std::shared_ptr<RTCIceCandidateWA>& Event)>;
using RTCPeerConnection_OnIceConnectionStateChangeDelegateWA = std::function<void()>;
using RTCPeerConnection_OnIceGatheringStateChangeDelegateWa = std::function<void()>;
using RTCPeerConnection_OnNegotiationNeededDelegateWA = std::function<void()>;
using RTCPeerConnection_OnRemoveTrackDelegateWA = std::function<void()>;
using RTCPeerConnection_RTCPeerConnection_OnTrackDelegateWA =
    std::function<void(const std::shared_ptr<MediaStream>& source)>;

class RTCPeerConnectionWA final : public CommonComponent::Subscribable,
                                  public std::enable_shared_from_this<RTCPeerConnectionWA> {
public:
    static constexpr std::size_t MAX_QUEUE_SIZE = 5;

    // Wraps `peerConnection` (may be null: then nothing is subscribed, and members that need
    // the engine throw plat::InvalidOperationException). Throws
    // plat::InvalidOperationException on a thread without a current SyncContext, since the
    // events would have nowhere to go.
    [[nodiscard]] static std::shared_ptr<RTCPeerConnectionWA> Create(
        std::shared_ptr<plat::webrtc::PeerConnection> peerConnection,
        std::shared_ptr<plat::webrtc::PeerConnectionObserver> obeserver,
        std::shared_ptr<plat::webrtc::PeerConnectionDependencies> deps);
    ~RTCPeerConnectionWA() override;
    RTCPeerConnectionWA(const RTCPeerConnectionWA&) = delete;
    RTCPeerConnectionWA& operator=(const RTCPeerConnectionWA&) = delete;

    // Script-facing members.
    plat::EventToken add_OnConnectionStateChange(
        RTCeerConnection_OnConnectionStateChangeDelegateWA handler);
    plat::EventToken add_OnDataChannel(RTCPeerConnection_OnDataChannelDelegateWA handler);
    plat::EventToken add_OnIceCandidate(RTCPeerConnection_OnIceCandidateDelegateWA handler);
    plat::EventToken add_OnIceConnectionStateChange(
        RTCPeerConnection_OnIceConnectionStateChangeDelegateWA handler);
    plat::EventToken add_OnIceGatheringStateChange(
        RTCPeerConnection_OnIceGatheringStateChangeDelegateWa handler);
    plat::EventToken add_OnNegotiationNeeded(
        RTCPeerConnection_OnNegotiationNeededDelegateWA handler);
    // Accepted, never raised: the engine's remove-track notice is only logged.
    plat::EventToken add_OnRemoveTrack(RTCPeerConnection_OnRemoveTrackDelegateWA handler);
    plat::EventToken add_OnSignalingStateChange(
        plat::webrtc::PeerConnectionObserverOnSignalingChangeDelegate handler);
    plat::EventToken add_OnTrack(RTCPeerConnection_RTCPeerConnection_OnTrackDelegateWA handler);

    // The engine's answer for the converted candidate (a null candidate stays null). Throws
    // plat::ArgumentException when its Candidate is no candidate line.
    [[nodiscard]] bool AddIceCandidate(const std::shared_ptr<RTCIceCandidateWA>& candidate);
    // Closes the engine connection; from then on the description and state getters answer
    // fixed values. Nothing else is released; notifications keep coming.
    void Close();
    // Fail with the engine's failure text as the error's message.
    [[nodiscard]] plat::Task<std::shared_ptr<RTCSessionDescriptionWA>> CreateAnswer();
    [[nodiscard]] std::shared_ptr<RTCDataChannelWA> CreateDataChannel(const std::string& label,
                                                                      const std::string& protocol);
    [[nodiscard]] plat::Task<std::shared_ptr<RTCSessionDescriptionWA>> CreateOffer();

    // None once closed; else the engine's, converted.
    [[nodiscard]] std::shared_ptr<RTCSessionDescriptionWA> CurrentLocalDescription() const;
    [[nodiscard]] std::shared_ptr<RTCSessionDescriptionWA> CurrentRemoteDescription() const;
    // IceConnectionClosed once closed; else the engine's.
    [[nodiscard]] plat::webrtc::IceConnectionState IceConnectionState() const;
    // Complete once closed; else the engine's.
    [[nodiscard]] plat::webrtc::IceGatheringState IceGatheringState() const;
    [[nodiscard]] std::shared_ptr<RTCSessionDescriptionWA> LocalDescription() const;
    [[nodiscard]] std::shared_ptr<RTCSessionDescriptionWA> PendingLocalDescription() const;
    [[nodiscard]] std::shared_ptr<RTCSessionDescriptionWA> PendingRemoteDescription() const;
    [[nodiscard]] std::shared_ptr<RTCSessionDescriptionWA> RemoteDescription() const;
    // Closed once closed; else the last state the engine reported and this object delivered
    // (Closed until the first one). Never asks the engine.
    [[nodiscard]] plat::webrtc::PeerConnectionSignalingState SignalingState() const noexcept;

    // The engine's entries in the engine's order.
    [[nodiscard]] plat::Task<std::vector<std::shared_ptr<RTCIceCandidatePairStatsWA>>>
    GetCandidatePairStats();
    [[nodiscard]] plat::Task<std::vector<std::shared_ptr<RTCIceCandidateStatsWA>>>
    GetLocalCandidateStats();
    [[nodiscard]] plat::Task<std::vector<std::shared_ptr<RTCIceCandidateStatsWA>>>
    GetRemoteCandidateStats();
    [[nodiscard]] plat::Task<std::vector<std::shared_ptr<RTCTransportStatsWA>>> GetTransportStats();

    void remove_OnConnectionStateChange(plat::EventToken token);
    void remove_OnDataChannel(plat::EventToken token);
    void remove_OnIceCandidate(plat::EventToken token);
    void remove_OnIceConnectionStateChange(plat::EventToken token);
    void remove_OnIceGatheringStateChange(plat::EventToken token);
    void remove_OnNegotiationNeeded(plat::EventToken token);
    void remove_OnRemoveTrack(plat::EventToken token);
    void remove_OnSignalingStateChange(plat::EventToken token);
    void remove_OnTrack(plat::EventToken token);

    // Fail with the engine's failure text as the error's message.
    [[nodiscard]] plat::Task<void> SetLocalDescription(
        const std::shared_ptr<RTCSessionDescriptionWA>& description);
    [[nodiscard]] plat::Task<void> SetRemoteDescription(
        const std::shared_ptr<RTCSessionDescriptionWA>& description);

    // How many operations are still in flight.
    [[nodiscard]] std::size_t ActiveRequestCount() const;

private:
    RTCPeerConnectionWA(std::shared_ptr<plat::webrtc::PeerConnection> peerConnection,
                        std::shared_ptr<plat::webrtc::PeerConnectionObserver> observer,
                        std::shared_ptr<plat::webrtc::PeerConnectionDependencies> deps,
                        std::shared_ptr<plat::SyncContext> syncContext);

    void Subscribe();
    void Unsubscribe();
    [[nodiscard]] const std::shared_ptr<plat::webrtc::PeerConnection>& Connection() const;
    [[nodiscard]] std::shared_ptr<RTCSessionDescriptionWA> Description(
        std::shared_ptr<plat::webrtc::SessionDescription> (plat::webrtc::PeerConnection::*get)()
            const) const;

    template <typename T>
    void SaveRequest(const plat::TaskCompletionSource<T>& result, std::shared_ptr<void> request,
                     const char* name);
    void RemoveRequest(const std::weak_ptr<void>& request);
    void SaveObject(std::deque<std::shared_ptr<plat::webrtc::SessionDescription>>& queue,
                    std::shared_ptr<plat::webrtc::SessionDescription> description,
                    const char* name);

    [[nodiscard]] plat::Task<std::shared_ptr<RTCSessionDescriptionWA>> CreateDescription(
        bool offer);
    [[nodiscard]] plat::Task<void> SetDescription(
        bool local, const std::shared_ptr<RTCSessionDescriptionWA>& description);
    template <typename StatsWA, typename Stats>
    [[nodiscard]] plat::Task<std::vector<std::shared_ptr<StatsWA>>> GetStats(
        const char* name, void (plat::webrtc::PeerConnection::*call)(
                              std::shared_ptr<plat::webrtc::StatsCallback<Stats>>));

    const std::shared_ptr<plat::webrtc::PeerConnection> _peerConnection;
    const std::shared_ptr<plat::SyncContext> _syncContext;
    const std::shared_ptr<plat::webrtc::PeerConnectionDependencies> _deps;
    const std::shared_ptr<plat::webrtc::PeerConnectionObserver> _observer;
    std::atomic<bool> _closed{false};
    std::atomic<plat::webrtc::PeerConnectionSignalingState> _signalingState{
        plat::webrtc::PeerConnectionSignalingState::Closed};

    mutable std::mutex _requestsMutex;  // guards the queues and the request list
    std::deque<std::shared_ptr<plat::webrtc::SessionDescription>> _remoteDescQueue;
    std::deque<std::shared_ptr<plat::webrtc::SessionDescription>> _localDescQueue;
    std::vector<std::shared_ptr<void>> _activeRequests;
    std::atomic<std::uint64_t> _lastRequestNumber{0};

    // The handlers this object registered with the observer, removed when it goes.
    std::vector<std::function<void()>> _unsubscribers;

    plat::Event<> _onConnectionStateChange;
    plat::Event<const std::shared_ptr<RTCDataChannelWA>&> _onDataChannel;
    plat::Event<const std::shared_ptr<RTCIceCandidateWA>&> _onIceCandidate;
    plat::Event<> _onIceConnectionStateChange;
    plat::Event<> _onIceGatheringStateChange;
    plat::Event<> _onNegotiationNeeded;
    plat::Event<> _onRemoveTrack;
    plat::Event<plat::webrtc::PeerConnectionSignalingState> _onSignalingStateChange;
    plat::Event<const std::shared_ptr<MediaStream>&> _onTrack;
};

}  // namespace LinkdeckPwa::WebObjects::WebRtc
