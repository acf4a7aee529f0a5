#pragma once

// A peer connection of the in-memory engine.
//
// Descriptions carry a small SDP text of this engine: the connection's token, its media
// section (mid "0") and its data channels. Setting an answer pairs the two connections whose
// tokens the offer and the answer name. Setting the first local description gathers: two host
// candidates on loopback, between Gathering and Complete. Once both paired connections hold a
// remote description and a remote candidate, ICE goes Checking, then Connected, on both; then
// each side's channels get their ends on the other side, announced there as data-channel
// notifications. A pair opens when the announced end gets its first observer (the moment a
// real peer would acknowledge the open) and then moves bytes at the factory's drain rate.
//
// Every notification and completion is posted to the engine's signaling thread in the order
// of the calls that caused it; track source changes come from the worker thread. All state
// of all connections of one factory sits under one mutex.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/media/IMediaSource.h"
#include "plat/webrtc/InMemoryEngine.h"
#include "plat/webrtc/InMemoryMediaStreamTrack.h"
#include "plat/webrtc/PeerConnection.h"
#include "plat/webrtc/RTCConfiguration.h"

namespace plat::webrtc {

namespace detail {
struct PeerRegistry;
}  // namespace detail

class InMemoryPeerConnection final : public PeerConnection,
                                     public std::enable_shared_from_this<InMemoryPeerConnection> {
public:
    // The asynchronous operations a test can steer.
    enum class Operation {
        CreateOffer,
        CreateAnswer,
        SetLocalDescription,
        SetRemoteDescription,
        GetTransportStats,
        GetIceCandidatePairStats,
        GetLocalIceCandidateStats,
        GetRemoteIceCandidateStats,
    };

    // Made by InMemoryPeerConnectionFactory.
    InMemoryPeerConnection(RTCConfiguration configuration,
                           std::shared_ptr<PeerConnectionDependencies> dependencies,
                           std::shared_ptr<detail::PeerRegistry> registry, std::string token);
    ~InMemoryPeerConnection() override;

    void CreateOffer(std::shared_ptr<CreateSessionDescriptionObserver> observer,
                     const RTCOfferAnswerOptions& options) override;
    void CreateAnswer(std::shared_ptr<CreateSessionDescriptionObserver> observer,
                      const RTCOfferAnswerOptions& options) override;
    void SetLocalDescription(std::shared_ptr<SetSessionDescriptionObserver> observer,
                             std::shared_ptr<SessionDescription> description) override;
    void SetRemoteDescription(std::shared_ptr<SetSessionDescriptionObserver> observer,
                              std::shared_ptr<SessionDescription> description) override;
    [[nodiscard]] bool AddIceCandidate(std::shared_ptr<IceCandidate> candidate) override;
    [[nodiscard]] std::shared_ptr<DataChannel> CreateDataChannel(
        const std::string& label, const DataChannelInit& init) override;
    // Closes this connection and its paired one: signaling, ICE and connection state go to
    // Closed (each announced), and every channel of either closes.
    void Close() override;

    [[nodiscard]] std::shared_ptr<SessionDescription> CurrentLocalDescription() const override;
    [[nodiscard]] std::shared_ptr<SessionDescription> CurrentRemoteDescription() const override;
    [[nodiscard]] std::shared_ptr<SessionDescription> LocalDescription() const override;
    [[nodiscard]] std::shared_ptr<SessionDescription> PendingLocalDescription() const override;
    [[nodiscard]] std::shared_ptr<SessionDescription> PendingRemoteDescription() const override;
    [[nodiscard]] std::shared_ptr<SessionDescription> RemoteDescription() const override;
    [[nodiscard]] PeerConnectionSignalingState SignalingState() const override;
    [[nodiscard]] webrtc::IceConnectionState IceConnectionState() const override;
    [[nodiscard]] webrtc::IceGatheringState IceGatheringState() const override;

    // Built from what was exchanged, unless overridden: one transport "T01" (its selected
    // pair set once connected), the nominated pair of the first local and first remote
    // candidate once connected, and one entry per local or remote candidate.
    void GetTransportStats(std::shared_ptr<TransportStatsCallback> callback) override;
    void GetIceCandidatePairStats(std::shared_ptr<IceCandidatePairStatsCallback> callback) override;
    void GetLocalIceCandidateStats(std::shared_ptr<IceCandidateStatsCallback> callback) override;
    void GetRemoteIceCandidateStats(std::shared_ptr<IceCandidateStatsCallback> callback) override;

    // --- Test controls ---

    [[nodiscard]] const RTCConfiguration& Configuration() const noexcept { return configuration_; }
    [[nodiscard]] const std::string& Token() const noexcept { return token_; }

    // The next call of `operation` fails with `errorText` (create and set only; throws
    // plat::ArgumentException for a stats operation).
    void FailNext(Operation operation, std::string errorText);
    // The next call of `operation` never completes; its observer or callback is kept.
    void HoldNext(Operation operation);
    // The next call of `operation` completes twice, the second time just as the first.
    void CompleteTwiceNext(Operation operation);

    // Announces a remote track carrying `source` (null: no source yet) and returns it.
    std::shared_ptr<InMemoryMediaStreamTrack> AddRemoteTrack(
        std::shared_ptr<media::IMediaSource> source);
    // Announces `transceiver` as a remote track, whatever it holds.
    void RaiseTrack(std::shared_ptr<RtpTransceiver> transceiver);
    void RaiseRemoveTrack(std::shared_ptr<RtpReceiver> receiver);

    void OverrideTransportStats(std::vector<TransportStats> stats);
    void OverrideIceCandidatePairStats(std::vector<IceCandidatePairStats> stats);
    void OverrideLocalIceCandidateStats(std::vector<IceCandidateStats> stats);
    void OverrideRemoteIceCandidateStats(std::vector<IceCandidateStats> stats);

    // This side's channel ends, made here or announced from the peer, in the order they came.
    [[nodiscard]] std::vector<std::shared_ptr<InMemoryDataChannel>> Channels() const;

private:
    struct Plan {
        std::optional<std::string> failure;
        bool hold = false;
        bool twice = false;
    };
    struct ChannelEnd {
        std::shared_ptr<InMemoryDataChannel> end;
        bool from_peer = false;
        bool announced = false;
    };

    [[nodiscard]] Plan TakePlanLocked(Operation operation);
    void PostLocked(std::function<void()> work) const;
    template <typename Raise>
    void NotifyLocked(Raise raise) const;

    void CreateDescription(Operation operation,
                           std::shared_ptr<CreateSessionDescriptionObserver> observer);
    void SetDescription(bool local, std::shared_ptr<SetSessionDescriptionObserver> observer,
                        std::shared_ptr<SessionDescription> description);
    // Puts the description in force; the failure text when it cannot be.
    [[nodiscard]] std::optional<std::string> ApplyLocked(
        bool local, const std::shared_ptr<SessionDescription>& description);
    void SetSignalingLocked(PeerConnectionSignalingState state);
    void GatherLocked();
    void PairLocked();
    void TryConnectLocked();
    void ConnectLocked();
    [[nodiscard]] bool ReadyToConnectLocked() const;
    void AnnounceChannelsLocked(InMemoryPeerConnection& to);
    void CloseLocked(std::vector<std::shared_ptr<InMemoryDataChannel>>& ends);
    [[nodiscard]] std::shared_ptr<InMemoryDataChannel> MakeChannelEnd(
        const std::string& label, const std::string& protocol) const;
    [[nodiscard]] std::shared_ptr<SessionDescription> RemoteDescriptionLocked() const;
    [[nodiscard]] std::shared_ptr<SessionDescription> LocalDescriptionLocked() const;
    [[nodiscard]] std::string SelectedPairIdLocked() const;

    template <typename Stats, typename Build>
    void Report(Operation operation, std::shared_ptr<StatsCallback<Stats>> callback, Build build);

    const RTCConfiguration configuration_;
    const std::shared_ptr<PeerConnectionDependencies> dependencies_;
    const std::shared_ptr<PeerConnectionObserver> observer_;
    const std::shared_ptr<detail::PeerRegistry> registry_;
    const std::string token_;

    // Everything below is guarded by the registry's mutex.
    std::map<Operation, Plan> plans_;
    std::vector<std::shared_ptr<void>> held_;
    bool closed_ = false;
    PeerConnectionSignalingState signaling_ = PeerConnectionSignalingState::Stable;
    webrtc::IceConnectionState ice_ = webrtc::IceConnectionState::IceConnectionNew;
    webrtc::IceGatheringState gathering_ = webrtc::IceGatheringState::New;
    PeerConnectionState connection_ = PeerConnectionState::New;
    std::shared_ptr<SessionDescription> current_local_, current_remote_;
    std::shared_ptr<SessionDescription> pending_local_, pending_remote_;
    std::uint64_t description_version_ = 0;
    std::string remote_token_;
    std::vector<std::string> remote_mids_;
    std::vector<std::shared_ptr<IceCandidate>> local_candidates_, remote_candidates_;
    std::weak_ptr<InMemoryPeerConnection> peer_;
    std::vector<ChannelEnd> channels_;
    bool renegotiation_raised_ = false;
    bool was_connected_ = false;
    std::optional<std::vector<TransportStats>> transport_stats_;
    std::optional<std::vector<IceCandidatePairStats>> pair_stats_;
    std::optional<std::vector<IceCandidateStats>> local_stats_, remote_stats_;
};

}  // namespace plat::webrtc
