/*
 * Connects two peer connections of one engine in memory, without network traffic. Each description
 * carries its maker's token, by which the other side finds it in the registry; once both hold each
 * other's token, an answer pairs them, and they connect when each also has a remote candidate. All
 * state is guarded by the registry's single mutex, so one call can change both ends, and methods
 * named Locked expect it to be held. Events are posted to the signaling thread under that mutex,
 * which keeps them in the order of the state changes. The test controls leave plans that the next
 * matching operation uses up.
 */
#include "plat/webrtc/InMemoryPeerConnection.h"

#include <fmt/format.h>

#include <algorithm>

#include "AnnouncedDataChannel.h"
#include "InMemorySdp.h"
#include "PeerRegistry.h"
#include "plat/Exception.h"

namespace plat::webrtc {
namespace {

using State = PeerConnectionSignalingState;

// The built reports all name this transport, so ids in the candidate and pair statistics match the
// one in the transport statistics.
constexpr const char* kTransportId = "T01";
// Host candidates on loopback, with the priorities a host candidate of each family gets.
constexpr const char* kIpv4Candidate =
    "candidate:1 1 udp 2122260223 127.0.0.1 {} typ host generation 0";
constexpr const char* kIpv6Candidate = "candidate:2 1 udp 2122197247 ::1 {} typ host generation 0";

const char* StateText(State state) {
    switch (state) {
        case State::Stable:
            return "stable";
        case State::HaveLocalOffer:
            return "have-local-offer";
        case State::HaveLocalPrAnswer:
            return "have-local-pranswer";
        case State::HaveRemoteOffer:
            return "have-remote-offer";
        case State::HaveRemotePrAnswer:
            return "have-remote-pranswer";
        case State::Closed:
            return "closed";
    }
    return "unknown";
}

const char* TypeText(SdpType type) {
    switch (type) {
        case SdpType::Offer:
            return "offer";
        case SdpType::PrAnswer:
            return "pranswer";
        case SdpType::Answer:
            return "answer";
        case SdpType::Rollback:
            return "rollback";
    }
    return "unknown";
}

bool OneOf(State state, State a, State b) {
    return state == a || state == b;
}

// The state a description of `type` leads to from `from`; empty when it may not be set there.
std::optional<State> NextState(bool local, SdpType type, State from) {
    // From Stable a local offer leads to HaveLocalOffer, and a remote answer then leads back to
    // Stable; a remote offer in between is refused. Closed is accepted in no case, so setting any
    // description on a closed connection fails.
    switch (type) {
        case SdpType::Offer:
            if (local) {
                // The second state lets an offer be replaced by a newer one from the same side
                // before it is answered.
                return OneOf(from, State::Stable, State::HaveLocalOffer)
                           ? std::optional(State::HaveLocalOffer)
                           : std::nullopt;
            }
            return OneOf(from, State::Stable, State::HaveRemoteOffer)
                       ? std::optional(State::HaveRemoteOffer)
                       : std::nullopt;
        case SdpType::PrAnswer:
            if (local) {
                // Provisional answers may repeat, and the final answer may follow either the offer
                // or a provisional one.
                return OneOf(from, State::HaveRemoteOffer, State::HaveLocalPrAnswer)
                           ? std::optional(State::HaveLocalPrAnswer)
                           : std::nullopt;
            }
            return OneOf(from, State::HaveLocalOffer, State::HaveRemotePrAnswer)
                       ? std::optional(State::HaveRemotePrAnswer)
                       : std::nullopt;
        case SdpType::Answer:
            if (local) {
                return OneOf(from, State::HaveRemoteOffer, State::HaveLocalPrAnswer)
                           ? std::optional(State::Stable)
                           : std::nullopt;
            }
            return OneOf(from, State::HaveLocalOffer, State::HaveRemotePrAnswer)
                       ? std::optional(State::Stable)
                       : std::nullopt;
        case SdpType::Rollback:
            // Only an offer still open on the same side can be rolled back; once a provisional
            // answer is set, neither side can.
            return from == (local ? State::HaveLocalOffer : State::HaveRemoteOffer)
                       ? std::optional(State::Stable)
                       : std::nullopt;
    }
    return std::nullopt;
}

IceCandidateStats ToStats(const IceCandidate& candidate, std::string id, std::string networkType) {
    const auto& parts = candidate.Parts();
    IceCandidateStats stats;
    stats.CandidateType = parts.type;
    stats.Id = std::move(id);
    stats.Ip = parts.address;
    stats.NetworkType = std::move(networkType);
    stats.Port = parts.port;
    // The field is signed: priorities up to 2147483647 keep their value, as those of the host
    // candidates above do, and larger ones come out negative.
    stats.Priority = static_cast<std::int32_t>(parts.priority);
    stats.Protocol = parts.protocol;
    stats.TransportId = kTransportId;
    return stats;
}

// Ids count from one, so index 0 gives "IL1". They rest on the position in the list, so they stay
// stable only because candidates are appended and never removed.
std::string LocalCandidateId(std::size_t index) {
    return "IL" + std::to_string(index + 1);
}
std::string RemoteCandidateId(std::size_t index) {
    return "IR" + std::to_string(index + 1);
}

}  // namespace

// Both the dependencies and their observer must be non-null: the first is read here and the second
// is dereferenced by every notification. As observer_ is read from dependencies_, the class must
// declare dependencies_ first.
InMemoryPeerConnection::InMemoryPeerConnection(
    RTCConfiguration configuration, std::shared_ptr<PeerConnectionDependencies> dependencies,
    std::shared_ptr<detail::PeerRegistry> registry, std::string token)
    : configuration_(std::move(configuration)),
      dependencies_(std::move(dependencies)),
      observer_(dependencies_->Observer),
      registry_(std::move(registry)),
      token_(std::move(token)) {}

InMemoryPeerConnection::~InMemoryPeerConnection() {
    // Held observers and callbacks own the completion of operations that never finished;
    // letting them go ends those operations, and whatever waits on them runs. This destructor
    // may run beneath the registry's mutex, so they are let go on the signaling thread.
    if (!held_.empty()) {
        (void)registry_->signaling->TryPost([held = std::move(held_)] {});
    }
}

// --- Posting ---

void InMemoryPeerConnection::PostLocked(std::function<void()> work) const {
    // Refused once the engine has stopped: nobody is told anything any more.
    (void)registry_->signaling->TryPost(std::move(work));
}

// The posted work owns the observer and does not refer to the connection, so it can still run
// after the connection is gone.
template <typename Raise>
void InMemoryPeerConnection::NotifyLocked(Raise raise) const {
    PostLocked([observer = observer_, raise = std::move(raise)] { raise(*observer); });
}

// A plan serves one operation: it is removed as it is taken, and the next call gets a default
// plan, which changes nothing.
InMemoryPeerConnection::Plan InMemoryPeerConnection::TakePlanLocked(Operation operation) {
    const auto found = plans_.find(operation);
    if (found == plans_.end()) {
        return {};
    }
    Plan plan = std::move(found->second);
    plans_.erase(found);
    return plan;
}

// --- Offer and answer ---

void InMemoryPeerConnection::CreateOffer(std::shared_ptr<CreateSessionDescriptionObserver> observer,
                                         const RTCOfferAnswerOptions& /*options*/) {
    CreateDescription(Operation::CreateOffer, std::move(observer));
}

void InMemoryPeerConnection::CreateAnswer(
    std::shared_ptr<CreateSessionDescriptionObserver> observer,
    const RTCOfferAnswerOptions& /*options*/) {
    CreateDescription(Operation::CreateAnswer, std::move(observer));
}

// The common path of offers and answers. Hold is looked at first, then a planned failure, then the
// real state, so a planned failure replaces even the text for a closed connection.
void InMemoryPeerConnection::CreateDescription(
    Operation operation, std::shared_ptr<CreateSessionDescriptionObserver> observer) {
    // Returns before the plan is taken, so a planned outcome stays for the next call that has an
    // observer.
    if (!observer) {
        return;
    }
    const bool offer = operation == Operation::CreateOffer;
    std::lock_guard lock(registry_->mutex);
    const Plan plan = TakePlanLocked(operation);
    if (plan.hold) {
        // Kept so that the observer stays alive without being completed; the destructor lets it
        // go.
        held_.push_back(observer);
        return;
    }
    std::shared_ptr<SessionDescription> made;
    std::string failure;
    if (plan.failure) {
        failure = *plan.failure;
    } else if (closed_) {
        failure = offer ? "CreateOffer called when PeerConnection is closed."
                        : "CreateAnswer called when PeerConnection is closed.";
    } else if (!offer && !OneOf(signaling_, State::HaveRemoteOffer, State::HaveLocalPrAnswer)) {
        failure =
            "PeerConnection cannot create an answer in a state other than have-remote-offer or "
            "have-local-pranswer.";
    } else {
        std::vector<detail::SdpChannel> listed;
        // Lists the channels opened by the peer as well as those made here.
        for (const auto& channel : channels_) {
            listed.push_back({channel.end->Label(), channel.end->Protocol()});
        }
        // Only a description that is really made takes a new version number; making it does not
        // change the signaling state.
        made = std::make_shared<SessionDescription>(
            offer ? SdpType::Offer : SdpType::Answer,
            detail::MakeSdp(token_, ++description_version_, listed));
    }
    // Planned double completion repeats the same result, success or failure, with the same
    // description object.
    for (int i = 0; i < (plan.twice ? 2 : 1); ++i) {
        PostLocked([observer, made, failure] {
            if (made) {
                observer->Success.Raise(made);
            } else {
                observer->Failure.Raise(failure);
            }
        });
    }
}

// --- Descriptions ---

void InMemoryPeerConnection::SetLocalDescription(
    std::shared_ptr<SetSessionDescriptionObserver> observer,
    std::shared_ptr<SessionDescription> description) {
    SetDescription(true, std::move(observer), std::move(description));
}

void InMemoryPeerConnection::SetRemoteDescription(
    std::shared_ptr<SetSessionDescriptionObserver> observer,
    std::shared_ptr<SessionDescription> description) {
    SetDescription(false, std::move(observer), std::move(description));
}

// Applies a description and then starts whatever it makes possible. The posting order is visible
// to users: the signaling change comes first, then the completion, then gathering with its
// candidates, and last the steps of connecting.
void InMemoryPeerConnection::SetDescription(bool local,
                                            std::shared_ptr<SetSessionDescriptionObserver> observer,
                                            std::shared_ptr<SessionDescription> description) {
    std::lock_guard lock(registry_->mutex);
    const Plan plan =
        TakePlanLocked(local ? Operation::SetLocalDescription : Operation::SetRemoteDescription);
    if (plan.hold) {
        // Without an observer a held operation is simply skipped. In other cases a null observer
        // only means that nobody is told, and the description is still applied.
        if (observer) {
            held_.push_back(observer);
        }
        return;
    }
    // A planned failure bypasses ApplyLocked, so descriptions and signaling state stay as they
    // were.
    const std::optional<std::string> failure =
        plan.failure ? plan.failure : ApplyLocked(local, description);
    if (observer) {
        for (int i = 0; i < (plan.twice ? 2 : 1); ++i) {
            PostLocked([observer, failure] {
                if (failure) {
                    observer->Failure.Raise(*failure);
                } else {
                    observer->Success.Raise();
                }
            });
        }
    }
    // The order of the test matters: description may be null, but then ApplyLocked or the plan has
    // given a failure and it is not dereferenced.
    if (failure || description->Type() == SdpType::Rollback) {
        return;
    }
    // Gathering never goes back to New, so it runs once per connection, at the first local
    // description that is applied.
    if (local && gathering_ == webrtc::IceGatheringState::New) {
        GatherLocked();
    }
    // An answer, set on either side, is what can complete the exchange of tokens.
    if (description->Type() == SdpType::Answer) {
        PairLocked();
    }
    // Candidates may have arrived before the pairing, in which case this call, and not
    // AddIceCandidate, is the one that connects.
    TryConnectLocked();
}

// Returns empty on success and a failure text otherwise. All checks come before the first change,
// so a refused description leaves the connection untouched.
std::optional<std::string> InMemoryPeerConnection::ApplyLocked(
    bool local, const std::shared_ptr<SessionDescription>& description) {
    if (!description) {
        return "SessionDescription is NULL.";
    }
    const char* side = local ? "local" : "remote";
    const SdpType type = description->Type();
    const auto next = NextState(local, type, signaling_);
    if (!next) {
        return fmt::format("Failed to set {} {} sdp: Called in wrong state: {}", side,
                           TypeText(type), StateText(signaling_));
    }
    // The text of a rollback is not read, so it may hold anything.
    if (type != SdpType::Rollback) {
        const auto parsed = detail::ParseSdp(description->ToString());
        if (!parsed) {
            return fmt::format(
                "Failed to set {} {} sdp: the description was not made by this "
                "engine.",
                side, TypeText(type));
        }
        // A local description must come from this same connection, and a remote one from a
        // different connection that the registry can find.
        if (local && parsed->token != token_) {
            return fmt::format(
                "Failed to set local {} sdp: the description belongs to another "
                "connection.",
                TypeText(type));
        }
        if (!local) {
            if (parsed->token == token_) {
                return fmt::format(
                    "Failed to set remote {} sdp: the description is this "
                    "connection's own.",
                    TypeText(type));
            }
            if (!registry_->FindLocked(parsed->token)) {
                return fmt::format(
                    "Failed to set remote {} sdp: the description was not made "
                    "by this engine.",
                    TypeText(type));
            }
            // PairLocked finds the peer by this token, and AddIceCandidate checks candidates
            // against these mids.
            remote_token_ = parsed->token;
            remote_mids_ = parsed->mids;
        }
    }
    switch (type) {
        case SdpType::Offer:
        case SdpType::PrAnswer:
            (local ? pending_local_ : pending_remote_) = description;
            break;
        case SdpType::Answer:
            // An answer puts both sides in force. When a callee sets its local answer, that
            // becomes current_local_ and the pending remote offer becomes current_remote_; the
            // caller does the mirror image.
            if (local) {
                current_local_ = description;
                current_remote_ = pending_remote_;
            } else {
                current_remote_ = description;
                current_local_ = pending_local_;
            }
            // Cleared only after the other side's offer was copied above. A provisional answer
            // left here is dropped, as the final one replaces it.
            pending_local_.reset();
            pending_remote_.reset();
            break;
        case SdpType::Rollback:
            (local ? pending_local_ : pending_remote_).reset();
            break;
    }
    SetSignalingLocked(*next);
    return std::nullopt;
}

void InMemoryPeerConnection::SetSignalingLocked(PeerConnectionSignalingState state) {
    // Replacing an offer in HaveLocalOffer leads to the same state again, so it raises no event.
    if (signaling_ == state) {
        return;
    }
    signaling_ = state;
    NotifyLocked(
        [state](PeerConnectionObserver& observer) { observer.SignalingChange.Raise(state); });
}

// Makes this connection's two local candidates in one go and posts each as it is made, between the
// Gathering and Complete events.
void InMemoryPeerConnection::GatherLocked() {
    gathering_ = webrtc::IceGatheringState::Gathering;
    NotifyLocked([](PeerConnectionObserver& observer) {
        observer.IceGatheringChange.Raise(webrtc::IceGatheringState::Gathering);
    });
    // The counter is shared by the engine's connections and each takes two ports: starting from
    // 5000, the first gets 5000 for IPv4 and 5001 for IPv6, and the next starts at 5002.
    const auto port = registry_->next_port;
    registry_->next_port += 2;
    for (const auto& line : {fmt::format(fmt::runtime(kIpv4Candidate), port),
                             fmt::format(fmt::runtime(kIpv6Candidate), port + 1)}) {
        auto candidate = std::make_shared<IceCandidate>(detail::kDataMid, 0, line);
        local_candidates_.push_back(candidate);
        NotifyLocked([candidate](PeerConnectionObserver& observer) {
            observer.IceCandidate.Raise(candidate);
        });
    }
    // The mutex is held from start to end, so IceGatheringState() does not return Gathering; only
    // the event shows that step.
    gathering_ = webrtc::IceGatheringState::Complete;
    NotifyLocked([](PeerConnectionObserver& observer) {
        observer.IceGatheringChange.Raise(webrtc::IceGatheringState::Complete);
    });
}

// Ties both ends once each knows the other's token. Usually the callee sets its answer first and
// returns early here, since the caller has not seen its token; when the caller then sets that
// answer, both peer_ pointers are filled.
void InMemoryPeerConnection::PairLocked() {
    auto peer = registry_->FindLocked(remote_token_);
    if (!peer || peer.get() == this || peer->remote_token_ != token_) {
        return;
    }
    // The links are weak, so paired connections do not keep each other alive. Both are set under
    // the one mutex, so no thread sees a pairing from one side only.
    peer_ = peer;
    peer->peer_ = weak_from_this();
}

// --- ICE ---

bool InMemoryPeerConnection::AddIceCandidate(std::shared_ptr<IceCandidate> candidate) {
    std::lock_guard lock(registry_->mutex);
    // A remote description is needed first, because the known media sections come from it.
    if (!candidate || closed_ || !RemoteDescriptionLocked()) {
        return false;
    }
    const auto& mid = candidate->SdpMid();
    // A mid, when given, decides alone and the index is ignored. With an empty mid the index must
    // fall inside the list: with one section, 0 is accepted and 1 or -1 is refused.
    const bool known =
        mid.empty()
            ? candidate->SdpMLineIndex() >= 0 &&
                  static_cast<std::size_t>(candidate->SdpMLineIndex()) < remote_mids_.size()
            : std::find(remote_mids_.begin(), remote_mids_.end(), mid) != remote_mids_.end();
    if (!known) {
        return false;
    }
    // Duplicates are not filtered, so a candidate added twice appears twice in the statistics.
    remote_candidates_.push_back(std::move(candidate));
    // This candidate may be the last thing that either end was waiting for.
    TryConnectLocked();
    return true;
}

// Requiring the New state makes connecting happen at most once, however often TryConnectLocked is
// called.
bool InMemoryPeerConnection::ReadyToConnectLocked() const {
    return !closed_ && ice_ == webrtc::IceConnectionState::IceConnectionNew &&
           RemoteDescriptionLocked() && !remote_candidates_.empty();
}

// Called after each step that could complete the conditions, on whichever end it happens. It does
// nothing until both ends are ready, then moves both under the same lock.
void InMemoryPeerConnection::TryConnectLocked() {
    const auto peer = peer_.lock();
    if (!peer || !ReadyToConnectLocked() || !peer->ReadyToConnectLocked()) {
        return;
    }
    // Both ends post their connected events before any channel is announced, so a user hears of
    // the connection before its remote channels.
    ConnectLocked();
    peer->ConnectLocked();
    AnnounceChannelsLocked(*peer);
    peer->AnnounceChannelsLocked(*this);
}

// Passes through checking to connected at once. Getters see only the final state, as the mutex is
// held, but the observer gets each step, with the ICE event ahead of the connection event.
void InMemoryPeerConnection::ConnectLocked() {
    using Ice = webrtc::IceConnectionState;
    for (const auto& step :
         {std::pair{Ice::IceConnectionChecking, PeerConnectionState::Connecting},
          std::pair{Ice::IceConnectionConnected, PeerConnectionState::Connected}}) {
        const auto ice = step.first;
        const auto connection = step.second;
        ice_ = ice;
        NotifyLocked(
            [ice](PeerConnectionObserver& observer) { observer.IceConnectionChange.Raise(ice); });
        connection_ = connection;
        NotifyLocked([connection](PeerConnectionObserver& observer) {
            observer.ConnectionChange.Raise(connection);
        });
    }
    // Stays set after closing, so the statistics still name the pair that was used.
    was_connected_ = true;
}

// --- Data channels ---

std::shared_ptr<InMemoryDataChannel> InMemoryPeerConnection::MakeChannelEnd(
    const std::string& label, const std::string& protocol) const {
    // Events of the channel go through the signaling context, the same one as this connection's,
    // and its drain timer runs on the network context.
    return std::make_shared<InMemoryDataChannel>(label, protocol, registry_->signaling,
                                                 registry_->network, registry_->engine->Clock());
}

std::shared_ptr<DataChannel> InMemoryPeerConnection::CreateDataChannel(
    const std::string& label, const DataChannelInit& init) {
    std::lock_guard lock(registry_->mutex);
    if (closed_) {
        throw InvalidOperationException("CreateDataChannel called when PeerConnection is closed.");
    }
    auto end = MakeChannelEnd(label, init.Protocol);
    // Not yet announced: the peer learns of the channel below when already connected, or else from
    // TryConnectLocked.
    channels_.push_back({end, false, false});
    // Raised at most once, and not after a completed offer and answer, because a later channel is
    // announced to the peer without new descriptions.
    if (!renegotiation_raised_ && !(current_local_ && current_remote_)) {
        renegotiation_raised_ = true;
        NotifyLocked(
            [](PeerConnectionObserver& observer) { observer.RenegotiationNeeded.Raise(); });
    }
    if (ice_ == webrtc::IceConnectionState::IceConnectionConnected) {
        if (const auto peer = peer_.lock(); peer && !peer->closed_) {
            AnnounceChannelsLocked(*peer);
        }
    }
    // Returned without being opened here. The pair opens when the remote user registers an
    // observer on the announced end.
    return end;
}

// Gives `to` a remote end for each channel made here that it has not heard of. Channels that came
// from the peer are skipped; otherwise the return call in TryConnectLocked would send them back to
// their maker as new ones.
void InMemoryPeerConnection::AnnounceChannelsLocked(InMemoryPeerConnection& to) {
    for (auto& channel : channels_) {
        if (channel.from_peer || channel.announced) {
            continue;
        }
        channel.announced = true;
        auto remote = to.MakeChannelEnd(channel.end->Label(), channel.end->Protocol());
        // Linked before the announcement is posted, so that the Open caused by the first
        // registered observer reaches both ends.
        InMemoryDataChannel::Link(channel.end, remote);
        // A rate of zero sets no timer, so messages stay queued until a drain is asked for on the
        // channel itself.
        if (registry_->channel_drain_rate > 0) {
            channel.end->SetDrainRate(registry_->channel_drain_rate);
            remote->SetDrainRate(registry_->channel_drain_rate);
        }
        // Marked as coming from the peer and already announced, and kept so that Channels() lists
        // it and closing reaches it even if the user drops the announced object.
        to.channels_.push_back({remote, true, true});
        std::shared_ptr<DataChannel> announced =
            std::make_shared<detail::AnnouncedDataChannel>(remote);
        to.NotifyLocked([announced](PeerConnectionObserver& observer) {
            observer.DataChannel.Raise(announced);
        });
    }
}

// A copy in the order the channels were added, with the peer's channels among them; later
// additions do not appear in it.
std::vector<std::shared_ptr<InMemoryDataChannel>> InMemoryPeerConnection::Channels() const {
    std::lock_guard lock(registry_->mutex);
    std::vector<std::shared_ptr<InMemoryDataChannel>> ends;
    for (const auto& channel : channels_) {
        ends.push_back(channel.end);
    }
    return ends;
}

// --- Close ---

void InMemoryPeerConnection::Close() {
    std::shared_ptr<InMemoryPeerConnection> peer;  // let go after the lock
    std::vector<std::shared_ptr<InMemoryDataChannel>> ends;
    {
        std::lock_guard lock(registry_->mutex);
        // Closing one side closes the paired one under the same lock, and both add their channels
        // to the list.
        CloseLocked(ends);
        peer = peer_.lock();
        if (peer) {
            peer->CloseLocked(ends);
        }
    }
    // Each closes both ends of its pair, and says so on the signaling thread after the state
    // changes announced above.
    for (const auto& end : ends) {
        // The list often holds both ends of a pair. Closing the second then finds it closed
        // already and raises nothing more.
        end->Close();
    }
}

void InMemoryPeerConnection::CloseLocked(std::vector<std::shared_ptr<InMemoryDataChannel>>& ends) {
    // Makes a repeated Close harmless, including one on the side that its peer has already closed:
    // no event is posted and no channel is added.
    if (closed_) {
        return;
    }
    closed_ = true;
    // Posts signaling, ICE and connection changes in that order. Descriptions, candidates and the
    // gathering state are left alone and can still be read afterwards.
    SetSignalingLocked(State::Closed);
    ice_ = webrtc::IceConnectionState::IceConnectionClosed;
    NotifyLocked([](PeerConnectionObserver& observer) {
        observer.IceConnectionChange.Raise(webrtc::IceConnectionState::IceConnectionClosed);
    });
    connection_ = PeerConnectionState::Closed;
    NotifyLocked([](PeerConnectionObserver& observer) {
        observer.ConnectionChange.Raise(PeerConnectionState::Closed);
    });
    for (const auto& channel : channels_) {
        ends.push_back(channel.end);
    }
}

// --- Getters ---

std::shared_ptr<SessionDescription> InMemoryPeerConnection::LocalDescriptionLocked() const {
    // A pending description wins, so during a new negotiation this gives the new offer while the
    // current getter still gives the one in force.
    return pending_local_ ? pending_local_ : current_local_;
}

std::shared_ptr<SessionDescription> InMemoryPeerConnection::RemoteDescriptionLocked() const {
    return pending_remote_ ? pending_remote_ : current_remote_;
}

std::shared_ptr<SessionDescription> InMemoryPeerConnection::CurrentLocalDescription() const {
    std::lock_guard lock(registry_->mutex);
    return current_local_;
}
std::shared_ptr<SessionDescription> InMemoryPeerConnection::CurrentRemoteDescription() const {
    std::lock_guard lock(registry_->mutex);
    return current_remote_;
}
std::shared_ptr<SessionDescription> InMemoryPeerConnection::LocalDescription() const {
    std::lock_guard lock(registry_->mutex);
    return LocalDescriptionLocked();
}
std::shared_ptr<SessionDescription> InMemoryPeerConnection::PendingLocalDescription() const {
    std::lock_guard lock(registry_->mutex);
    return pending_local_;
}
std::shared_ptr<SessionDescription> InMemoryPeerConnection::PendingRemoteDescription() const {
    std::lock_guard lock(registry_->mutex);
    return pending_remote_;
}
std::shared_ptr<SessionDescription> InMemoryPeerConnection::RemoteDescription() const {
    std::lock_guard lock(registry_->mutex);
    return RemoteDescriptionLocked();
}
PeerConnectionSignalingState InMemoryPeerConnection::SignalingState() const {
    std::lock_guard lock(registry_->mutex);
    return signaling_;
}
webrtc::IceConnectionState InMemoryPeerConnection::IceConnectionState() const {
    std::lock_guard lock(registry_->mutex);
    return ice_;
}
webrtc::IceGatheringState InMemoryPeerConnection::IceGatheringState() const {
    std::lock_guard lock(registry_->mutex);
    return gathering_;
}

// --- Statistics ---

template <typename Stats, typename Build>
void InMemoryPeerConnection::Report(Operation operation,
                                    std::shared_ptr<StatsCallback<Stats>> callback, Build build) {
    // As in CreateDescription, a missing callback leaves the plan for the next call.
    if (!callback) {
        return;
    }
    std::lock_guard lock(registry_->mutex);
    const Plan plan = TakePlanLocked(operation);
    if (plan.hold) {
        held_.push_back(callback);
        return;
    }
    // Built once under the mutex, so build may read the fields and call Locked helpers but must
    // not lock again. The posted copy is a snapshot that later changes do not alter.
    const std::vector<Stats> stats = build();
    for (int i = 0; i < (plan.twice ? 2 : 1); ++i) {
        PostLocked([callback, stats] { callback->Completed.Raise(stats); });
    }
}

std::string InMemoryPeerConnection::SelectedPairIdLocked() const {
    // Empty until the connection has been made. Afterwards it always names the first candidate of
    // each side, which gives "CPIL1_IR1".
    if (!was_connected_ || local_candidates_.empty() || remote_candidates_.empty()) {
        return {};
    }
    return "CP" + LocalCandidateId(0) + "_" + RemoteCandidateId(0);
}

void InMemoryPeerConnection::GetTransportStats(std::shared_ptr<TransportStatsCallback> callback) {
    Report(Operation::GetTransportStats, std::move(callback), [this] {
        // An override wins even when it is an empty list, since its presence is tested and not its
        // content.
        if (transport_stats_) {
            return *transport_stats_;
        }
        // Before gathering there is no transport to report. After it there is one entry, whose
        // selected pair stays empty until the connection is made.
        if (gathering_ == webrtc::IceGatheringState::New) {
            return std::vector<TransportStats>{};
        }
        return std::vector<TransportStats>{{kTransportId, SelectedPairIdLocked()}};
    });
}

void InMemoryPeerConnection::GetIceCandidatePairStats(
    std::shared_ptr<IceCandidatePairStatsCallback> callback) {
    Report(Operation::GetIceCandidatePairStats, std::move(callback), [this] {
        if (pair_stats_) {
            return *pair_stats_;
        }
        const auto id = SelectedPairIdLocked();
        // Without a selected pair the report is empty, but the callback is still completed.
        if (id.empty()) {
            return std::vector<IceCandidatePairStats>{};
        }
        return std::vector<IceCandidatePairStats>{
            {id, LocalCandidateId(0), RemoteCandidateId(0), true, "succeeded", kTransportId}};
    });
}

void InMemoryPeerConnection::GetLocalIceCandidateStats(
    std::shared_ptr<IceCandidateStatsCallback> callback) {
    Report(Operation::GetLocalIceCandidateStats, std::move(callback), [this] {
        if (local_stats_) {
            return *local_stats_;
        }
        std::vector<IceCandidateStats> stats;
        for (std::size_t i = 0; i < local_candidates_.size(); ++i) {
            // Local candidates report the network type "unknown", while remote ones leave it
            // empty.
            stats.push_back(ToStats(*local_candidates_[i], LocalCandidateId(i), "unknown"));
        }
        return stats;
    });
}

void InMemoryPeerConnection::GetRemoteIceCandidateStats(
    std::shared_ptr<IceCandidateStatsCallback> callback) {
    Report(Operation::GetRemoteIceCandidateStats, std::move(callback), [this] {
        if (remote_stats_) {
            return *remote_stats_;
        }
        std::vector<IceCandidateStats> stats;
        for (std::size_t i = 0; i < remote_candidates_.size(); ++i) {
            stats.push_back(ToStats(*remote_candidates_[i], RemoteCandidateId(i), ""));
        }
        return stats;
    });
}

// --- Test controls ---

void InMemoryPeerConnection::FailNext(Operation operation, std::string errorText) {
    // Statistics callbacks have only a Completed event, so a failure planned for them could not be
    // delivered. The check comes before any change, so a refused call leaves existing plans alone.
    switch (operation) {
        case Operation::CreateOffer:
        case Operation::CreateAnswer:
        case Operation::SetLocalDescription:
        case Operation::SetRemoteDescription:
            break;
        default:
            throw ArgumentException("Statistics calls have no failure to report.", "operation",
                                    nullptr);
    }
    std::lock_guard lock(registry_->mutex);
    // Creates the plan or adds to one already waiting, so controls combine: with CompleteTwiceNext
    // the failure is reported twice, and with HoldNext the operation is held and nothing is
    // reported.
    plans_[operation].failure = std::move(errorText);
}

void InMemoryPeerConnection::HoldNext(Operation operation) {
    std::lock_guard lock(registry_->mutex);
    plans_[operation].hold = true;
}

void InMemoryPeerConnection::CompleteTwiceNext(Operation operation) {
    std::lock_guard lock(registry_->mutex);
    plans_[operation].twice = true;
}

std::shared_ptr<InMemoryMediaStreamTrack> InMemoryPeerConnection::AddRemoteTrack(
    std::shared_ptr<media::IMediaSource> source) {
    // The track announces source changes through the worker context, whereas its arrival is raised
    // through the signaling one.
    auto track = std::make_shared<InMemoryMediaStreamTrack>(registry_->worker, std::move(source));
    RaiseTrack(std::make_shared<RtpTransceiver>(std::make_shared<RtpReceiver>(track)));
    return track;
}

void InMemoryPeerConnection::RaiseTrack(std::shared_ptr<RtpTransceiver> transceiver) {
    // Taken to keep this event in order with those posted by state changes. The transceiver is
    // passed on as given, so a test can raise one with a null receiver or track.
    std::lock_guard lock(registry_->mutex);
    NotifyLocked([transceiver = std::move(transceiver)](PeerConnectionObserver& observer) {
        observer.Track.Raise(transceiver);
    });
}

void InMemoryPeerConnection::RaiseRemoveTrack(std::shared_ptr<RtpReceiver> receiver) {
    std::lock_guard lock(registry_->mutex);
    NotifyLocked([receiver = std::move(receiver)](PeerConnectionObserver& observer) {
        observer.RemoveTrack.Raise(receiver);
    });
}

void InMemoryPeerConnection::OverrideTransportStats(std::vector<TransportStats> stats) {
    std::lock_guard lock(registry_->mutex);
    // Replaces the built report from now on; it stays in force until another override, as nothing
    // here clears it.
    transport_stats_ = std::move(stats);
}
void InMemoryPeerConnection::OverrideIceCandidatePairStats(
    std::vector<IceCandidatePairStats> stats) {
    std::lock_guard lock(registry_->mutex);
    pair_stats_ = std::move(stats);
}
void InMemoryPeerConnection::OverrideLocalIceCandidateStats(std::vector<IceCandidateStats> stats) {
    std::lock_guard lock(registry_->mutex);
    local_stats_ = std::move(stats);
}
void InMemoryPeerConnection::OverrideRemoteIceCandidateStats(std::vector<IceCandidateStats> stats) {
    std::lock_guard lock(registry_->mutex);
    remote_stats_ = std::move(stats);
}

}  // namespace plat::webrtc
