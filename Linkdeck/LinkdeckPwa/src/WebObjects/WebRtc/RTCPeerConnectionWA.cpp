#include "LinkdeckPwa/WebObjects/WebRtc/RTCPeerConnectionWA.h"

#include <algorithm>
#include <string>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/ThreadUtils.h"
#include "LinkdeckPwa/WebObjects/WebRtc/WAToRTC.h"
#include "TrackDelivery.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::WebRtc {
namespace {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::Threading::ThreadUtils;
using Brindlewave::UiCommon::Logger;
using plat::webrtc::PeerConnection;
using plat::webrtc::PeerConnectionObserver;
using plat::webrtc::PeerConnectionSignalingState;
using plat::webrtc::SessionDescription;

// Runs `ended` once `task` has ended, however it ended, on the thread that ended it.
template <typename T>
plat::FireAndForget WhenEnded(plat::Task<T> task, std::function<void()> ended) {
    try {
        co_await task.ConfigureAwait(false);
    } catch (...) {
        // Ended is ended: the caller learns how from the task itself.
    }
    ended();
}

// Registers `handler` with `event` and returns what removes it again.
template <typename... Args, typename Handler>
std::function<void()> Listen(const std::shared_ptr<PeerConnectionObserver>& observer,
                             plat::Event<Args...> PeerConnectionObserver::*event, Handler handler) {
    const auto token = ((*observer).*event).Add(std::move(handler));
    return [observer, event, token] {
        ((*observer).*event).Remove(token);
    };
}

}  // namespace

std::shared_ptr<RTCPeerConnectionWA> RTCPeerConnectionWA::Create(
    std::shared_ptr<PeerConnection> peerConnection,
    std::shared_ptr<PeerConnectionObserver> obeserver,
    std::shared_ptr<plat::webrtc::PeerConnectionDependencies> deps) {
    auto syncContext = plat::SyncContext::Current();
    if (!syncContext) {
        throw plat::InvalidOperationException(
            "A peer connection object needs a current synchronization context for its events.");
    }
    std::shared_ptr<RTCPeerConnectionWA> created(new RTCPeerConnectionWA(
        std::move(peerConnection), std::move(obeserver), std::move(deps), std::move(syncContext)));
    created->Subscribe();
    return created;
}

RTCPeerConnectionWA::RTCPeerConnectionWA(
    std::shared_ptr<PeerConnection> peerConnection,
    std::shared_ptr<PeerConnectionObserver> observer,
    std::shared_ptr<plat::webrtc::PeerConnectionDependencies> deps,
    std::shared_ptr<plat::SyncContext> syncContext)
    : _peerConnection(std::move(peerConnection)),
      _syncContext(std::move(syncContext)),
      _deps(std::move(deps)),
      _observer(std::move(observer)) {
    Logger::LogFunction(".ctor");
}

RTCPeerConnectionWA::~RTCPeerConnectionWA() {
    Unsubscribe();
}

void RTCPeerConnectionWA::Subscribe() {
    if (!_peerConnection || !_observer) {
        return;
    }
    // Engine threads only post; the steps run on the constructing thread. Nothing here holds
    // this object: a notification may still be under way while it is destroyed.
    auto post = [weak = weak_from_this(),
                 context = _syncContext](std::function<void(RTCPeerConnectionWA&)> step) {
        ThreadUtils::PostCatchLog(context, [weak, step = std::move(step)] {
            if (auto self = weak.lock()) {
                step(*self);
            }
        });
    };
    auto raise = [post](plat::Event<> RTCPeerConnectionWA::*event) {
        post([event](RTCPeerConnectionWA& self) {
            DelegateExtensions::InvokeConditionally(self.*event, self);
        });
    };
    using PC = PeerConnectionObserver;
    _unsubscribers.push_back(
        Listen(_observer, &PC::ConnectionChange, [raise](plat::webrtc::PeerConnectionState) {
            raise(&RTCPeerConnectionWA::_onConnectionStateChange);
        }));
    _unsubscribers.push_back(
        Listen(_observer, &PC::DataChannel,
               [post](const std::shared_ptr<plat::webrtc::DataChannel>& channel) {
                   post([channel](RTCPeerConnectionWA& self) {
                       // Unwatched channels stay unwrapped and get no observer of ours. Wrapped
                       // here, the channel object captures this same thread's context.
                       if (!self._onDataChannel.HasHandlers()) {
                           return;
                       }
                       const auto wrapped = WAToRTC::ToWa(channel);
                       DelegateExtensions::InvokeConditionally(self._onDataChannel, self, wrapped);
                   });
               }));
    _unsubscribers.push_back(Listen(
        _observer, &PC::IceCandidate,
        [post](const std::shared_ptr<plat::webrtc::IceCandidate>& candidate) {
            post([candidate](RTCPeerConnectionWA& self) {
                const auto converted = WAToRTC::ToWa(candidate);
                DelegateExtensions::InvokeConditionally(self._onIceCandidate, self, converted);
            });
        }));
    _unsubscribers.push_back(
        Listen(_observer, &PC::IceConnectionChange, [raise](plat::webrtc::IceConnectionState) {
            raise(&RTCPeerConnectionWA::_onIceConnectionStateChange);
        }));
    _unsubscribers.push_back(
        Listen(_observer, &PC::IceGatheringChange, [raise](plat::webrtc::IceGatheringState) {
            raise(&RTCPeerConnectionWA::_onIceGatheringStateChange);
        }));
    _unsubscribers.push_back(Listen(_observer, &PC::RenegotiationNeeded, [raise] {
        raise(&RTCPeerConnectionWA::_onNegotiationNeeded);
    }));
    _unsubscribers.push_back(Listen(
        _observer, &PC::RemoveTrack,
        [](const std::shared_ptr<plat::webrtc::RtpReceiver>&) { Logger::Log("Track removed"); }));
    _unsubscribers.push_back(
        Listen(_observer, &PC::Track,
               [post](const std::shared_ptr<plat::webrtc::RtpTransceiver>& transceiver) {
                   Logger::LogFunction("_peerConnection_OnTrack");
                   const auto receiver = transceiver ? transceiver->Receiver() : nullptr;
                   const auto track = receiver ? receiver->Track() : nullptr;
                   if (!track) {
                       return;
                   }
                   TrackDelivery::Start(track, [post](const auto& ready) {
                       post([ready](RTCPeerConnectionWA& self) {
                           // Made even without a handler: the stream is the track's announcement.
                           const auto stream = MediaStream::Create(ready);
                           DelegateExtensions::InvokeConditionally(self._onTrack, self, stream);
                       });
                   });
               }));
    _unsubscribers.push_back(
        Listen(_observer, &PC::SignalingChange, [post](PeerConnectionSignalingState state) {
            post([state](RTCPeerConnectionWA& self) {
                self._signalingState.store(state);
                DelegateExtensions::InvokeConditionally(self._onSignalingStateChange, self, state);
            });
        }));
}

void RTCPeerConnectionWA::Unsubscribe() {
    for (const auto& unsubscribe : _unsubscribers) {
        unsubscribe();
    }
    _unsubscribers.clear();
}

const std::shared_ptr<PeerConnection>& RTCPeerConnectionWA::Connection() const {
    if (!_peerConnection) {
        throw plat::InvalidOperationException("This peer connection object has no connection.");
    }
    return _peerConnection;
}

// --- Keeping requests and descriptions ---

template <typename T>
void RTCPeerConnectionWA::SaveRequest(const plat::TaskCompletionSource<T>& result,
                                      std::shared_ptr<void> request, const char* name) {
    Logger::Log(std::string("adding request for ") + name);
    const auto number = ++_lastRequestNumber;
    const std::weak_ptr<void> listed = request;
    {
        // Listed before the continuation exists: the engine may end the operation at once.
        std::lock_guard lock(_requestsMutex);
        _activeRequests.push_back(std::move(request));
    }
    WhenEnded(result.GetTask(), [weak = weak_from_this(), context = _syncContext, listed,
                                 name = std::string(name), number] {
        ThreadUtils::PostCatchLog(context, [weak, listed, name, number] {
            Logger::Log("removing request for " + name + " (task=" + std::to_string(number) + ")");
            if (auto self = weak.lock()) {
                self->RemoveRequest(listed);
            }
        });
    });
}

void RTCPeerConnectionWA::RemoveRequest(const std::weak_ptr<void>& request) {
    const auto entry = request.lock();  // outlives the lock: its release may run other code
    if (!entry) {
        return;
    }
    std::lock_guard lock(_requestsMutex);
    const auto found = std::find(_activeRequests.begin(), _activeRequests.end(), entry);
    if (found != _activeRequests.end()) {
        _activeRequests.erase(found);
    }
}

void RTCPeerConnectionWA::SaveObject(std::deque<std::shared_ptr<SessionDescription>>& queue,
                                     std::shared_ptr<SessionDescription> description,
                                     const char* name) {
    std::shared_ptr<SessionDescription> dropped;  // released after the lock
    std::size_t size = 0;
    {
        std::lock_guard lock(_requestsMutex);
        if (queue.size() >= MAX_QUEUE_SIZE) {
            dropped = std::move(queue.front());
            queue.pop_front();
        }
        queue.push_back(std::move(description));
        size = queue.size();
    }
    Logger::Log(std::string("adding object for ") + name +
                ", current size=" + std::to_string(size));
}

std::size_t RTCPeerConnectionWA::ActiveRequestCount() const {
    std::lock_guard lock(_requestsMutex);
    return _activeRequests.size();
}

// --- Offer, answer and descriptions ---

plat::Task<std::shared_ptr<RTCSessionDescriptionWA>> RTCPeerConnectionWA::CreateOffer() {
    Logger::LogFunction();
    return CreateDescription(true);
}

plat::Task<std::shared_ptr<RTCSessionDescriptionWA>> RTCPeerConnectionWA::CreateAnswer() {
    Logger::LogFunction();
    return CreateDescription(false);
}

plat::Task<std::shared_ptr<RTCSessionDescriptionWA>> RTCPeerConnectionWA::CreateDescription(
    bool offer) {
    const auto& connection = Connection();
    const plat::TaskCompletionSource<std::shared_ptr<RTCSessionDescriptionWA>> result;
    auto observer = std::make_shared<plat::webrtc::CreateSessionDescriptionObserver>();
    observer->Success.Add([result](const std::shared_ptr<SessionDescription>& description) {
        result.TrySetResult(WAToRTC::ToWa(description));
    });
    observer->Failure.Add(
        [result](const std::string& error) { result.TrySetException(plat::Exception(error)); });
    SaveRequest(result, observer, offer ? "CreateOffer" : "CreateAnswer");
    try {
        offer ? connection->CreateOffer(observer, {}) : connection->CreateAnswer(observer, {});
    } catch (...) {
        result.TrySetException(std::current_exception());
    }
    return result.GetTask();
}

plat::Task<void> RTCPeerConnectionWA::SetLocalDescription(
    const std::shared_ptr<RTCSessionDescriptionWA>& description) {
    Logger::LogFunction();
    return SetDescription(true, description);
}

plat::Task<void> RTCPeerConnectionWA::SetRemoteDescription(
    const std::shared_ptr<RTCSessionDescriptionWA>& description) {
    Logger::LogFunction();
    return SetDescription(false, description);
}

plat::Task<void> RTCPeerConnectionWA::SetDescription(
    bool local, const std::shared_ptr<RTCSessionDescriptionWA>& description) {
    const auto& connection = Connection();
    const char* name = local ? "SetLocalDescription" : "SetRemoteDescription";
    const plat::TaskCompletionSource<void> result;
    auto observer = std::make_shared<plat::webrtc::SetSessionDescriptionObserver>();
    auto engineDescription = WAToRTC::FromWA(description);
    observer->Success.Add([result] { result.TrySetResult(); });
    observer->Failure.Add(
        [result](const std::string& error) { result.TrySetException(plat::Exception(error)); });
    SaveRequest(
        result,
        std::make_shared<std::pair<std::shared_ptr<plat::webrtc::SetSessionDescriptionObserver>,
                                   std::shared_ptr<SessionDescription>>>(observer,
                                                                         engineDescription),
        name);
    SaveObject(local ? _localDescQueue : _remoteDescQueue, engineDescription, name);
    try {
        local ? connection->SetLocalDescription(observer, engineDescription)
              : connection->SetRemoteDescription(observer, engineDescription);
    } catch (...) {
        result.TrySetException(std::current_exception());
    }
    return result.GetTask();
}

// --- ICE, channels, close ---

bool RTCPeerConnectionWA::AddIceCandidate(const std::shared_ptr<RTCIceCandidateWA>& candidate) {
    Logger::LogFunction();
    return Connection()->AddIceCandidate(WAToRTC::FromWA(candidate));
}

std::shared_ptr<RTCDataChannelWA> RTCPeerConnectionWA::CreateDataChannel(
    const std::string& label, const std::string& protocol) {
    Logger::LogFunction();
    plat::webrtc::DataChannelInit init;
    init.Protocol = protocol;
    return WAToRTC::ToWa(Connection()->CreateDataChannel(label, init));
}

void RTCPeerConnectionWA::Close() {
    Logger::LogFunction();
    Connection()->Close();
    _closed.store(true);
}

// --- Getters ---

std::shared_ptr<RTCSessionDescriptionWA> RTCPeerConnectionWA::Description(
    std::shared_ptr<SessionDescription> (PeerConnection::*get)() const) const {
    if (_closed.load()) {
        return nullptr;
    }
    return WAToRTC::ToWa(((*Connection()).*get)());
}

std::shared_ptr<RTCSessionDescriptionWA> RTCPeerConnectionWA::CurrentLocalDescription() const {
    return Description(&PeerConnection::CurrentLocalDescription);
}
std::shared_ptr<RTCSessionDescriptionWA> RTCPeerConnectionWA::CurrentRemoteDescription() const {
    return Description(&PeerConnection::CurrentRemoteDescription);
}
std::shared_ptr<RTCSessionDescriptionWA> RTCPeerConnectionWA::LocalDescription() const {
    return Description(&PeerConnection::LocalDescription);
}
std::shared_ptr<RTCSessionDescriptionWA> RTCPeerConnectionWA::PendingLocalDescription() const {
    return Description(&PeerConnection::PendingLocalDescription);
}
std::shared_ptr<RTCSessionDescriptionWA> RTCPeerConnectionWA::PendingRemoteDescription() const {
    return Description(&PeerConnection::PendingRemoteDescription);
}
std::shared_ptr<RTCSessionDescriptionWA> RTCPeerConnectionWA::RemoteDescription() const {
    return Description(&PeerConnection::RemoteDescription);
}

plat::webrtc::IceConnectionState RTCPeerConnectionWA::IceConnectionState() const {
    if (_closed.load()) {
        return plat::webrtc::IceConnectionState::IceConnectionClosed;
    }
    return Connection()->IceConnectionState();
}

plat::webrtc::IceGatheringState RTCPeerConnectionWA::IceGatheringState() const {
    if (_closed.load()) {
        return plat::webrtc::IceGatheringState::Complete;
    }
    return Connection()->IceGatheringState();
}

PeerConnectionSignalingState RTCPeerConnectionWA::SignalingState() const noexcept {
    if (_closed.load()) {
        return PeerConnectionSignalingState::Closed;
    }
    return _signalingState.load();
}

// --- Statistics ---

template <typename StatsWA, typename Stats>
plat::Task<std::vector<std::shared_ptr<StatsWA>>> RTCPeerConnectionWA::GetStats(
    const char* name,
    void (PeerConnection::*call)(std::shared_ptr<plat::webrtc::StatsCallback<Stats>>)) {
    const auto& connection = Connection();
    const plat::TaskCompletionSource<std::vector<std::shared_ptr<StatsWA>>> result;
    auto callback = std::make_shared<plat::webrtc::StatsCallback<Stats>>();
    callback->Completed.Add([result](const std::vector<Stats>& stats) {
        std::vector<std::shared_ptr<StatsWA>> converted;
        converted.reserve(stats.size());
        for (const auto& entry : stats) {
            converted.push_back(WAToRTC::ToWa(entry));
        }
        result.TrySetResult(std::move(converted));
    });
    SaveRequest(result, callback, name);
    try {
        ((*connection).*call)(callback);
    } catch (...) {
        result.TrySetException(std::current_exception());
    }
    return result.GetTask();
}

plat::Task<std::vector<std::shared_ptr<RTCIceCandidatePairStatsWA>>>
RTCPeerConnectionWA::GetCandidatePairStats() {
    Logger::LogFunction();
    return GetStats<RTCIceCandidatePairStatsWA>("GetCandidatePairStats",
                                                &PeerConnection::GetIceCandidatePairStats);
}

plat::Task<std::vector<std::shared_ptr<RTCIceCandidateStatsWA>>>
RTCPeerConnectionWA::GetLocalCandidateStats() {
    Logger::LogFunction();
    return GetStats<RTCIceCandidateStatsWA>("GetLocalCandidateStats",
                                            &PeerConnection::GetLocalIceCandidateStats);
}

plat::Task<std::vector<std::shared_ptr<RTCIceCandidateStatsWA>>>
RTCPeerConnectionWA::GetRemoteCandidateStats() {
    Logger::LogFunction();
    return GetStats<RTCIceCandidateStatsWA>("GetRemoteCandidateStats",
                                            &PeerConnection::GetRemoteIceCandidateStats);
}

plat::Task<std::vector<std::shared_ptr<RTCTransportStatsWA>>>
RTCPeerConnectionWA::GetTransportStats() {
    Logger::LogFunction();
    return GetStats<RTCTransportStatsWA>("GetTransportStats", &PeerConnection::GetTransportStats);
}

// --- Registrations ---

plat::EventToken RTCPeerConnectionWA::add_OnConnectionStateChange(
    RTCeerConnection_OnConnectionStateChangeDelegateWA handler) {
    return _onConnectionStateChange.Add(std::move(handler));
}
plat::EventToken RTCPeerConnectionWA::add_OnDataChannel(
    RTCPeerConnection_OnDataChannelDelegateWA handler) {
    return _onDataChannel.Add(std::move(handler));
}
plat::EventToken RTCPeerConnectionWA::add_OnIceCandidate(
    RTCPeerConnection_OnIceCandidateDelegateWA handler) {
    return _onIceCandidate.Add(std::move(handler));
}
plat::EventToken RTCPeerConnectionWA::add_OnIceConnectionStateChange(
    RTCPeerConnection_OnIceConnectionStateChangeDelegateWA handler) {
    return _onIceConnectionStateChange.Add(std::move(handler));
}
plat::EventToken RTCPeerConnectionWA::add_OnIceGatheringStateChange(
    RTCPeerConnection_OnIceGatheringStateChangeDelegateWa handler) {
    return _onIceGatheringStateChange.Add(std::move(handler));
}
plat::EventToken RTCPeerConnectionWA::add_OnNegotiationNeeded(
    RTCPeerConnection_OnNegotiationNeededDelegateWA handler) {
    return _onNegotiationNeeded.Add(std::move(handler));
}
plat::EventToken RTCPeerConnectionWA::add_OnRemoveTrack(
    RTCPeerConnection_OnRemoveTrackDelegateWA handler) {
    return _onRemoveTrack.Add(std::move(handler));
}
plat::EventToken RTCPeerConnectionWA::add_OnSignalingStateChange(
    plat::webrtc::PeerConnectionObserverOnSignalingChangeDelegate handler) {
    return _onSignalingStateChange.Add(std::move(handler));
}
plat::EventToken RTCPeerConnectionWA::add_OnTrack(
    RTCPeerConnection_RTCPeerConnection_OnTrackDelegateWA handler) {
    return _onTrack.Add(std::move(handler));
}

void RTCPeerConnectionWA::remove_OnConnectionStateChange(plat::EventToken token) {
    _onConnectionStateChange.Remove(token);
}
void RTCPeerConnectionWA::remove_OnDataChannel(plat::EventToken token) {
    _onDataChannel.Remove(token);
}
void RTCPeerConnectionWA::remove_OnIceCandidate(plat::EventToken token) {
    _onIceCandidate.Remove(token);
}
void RTCPeerConnectionWA::remove_OnIceConnectionStateChange(plat::EventToken token) {
    _onIceConnectionStateChange.Remove(token);
}
void RTCPeerConnectionWA::remove_OnIceGatheringStateChange(plat::EventToken token) {
    _onIceGatheringStateChange.Remove(token);
}
void RTCPeerConnectionWA::remove_OnNegotiationNeeded(plat::EventToken token) {
    _onNegotiationNeeded.Remove(token);
}
void RTCPeerConnectionWA::remove_OnRemoveTrack(plat::EventToken token) {
    _onRemoveTrack.Remove(token);
}
void RTCPeerConnectionWA::remove_OnSignalingStateChange(plat::EventToken token) {
    _onSignalingStateChange.Remove(token);
}
void RTCPeerConnectionWA::remove_OnTrack(plat::EventToken token) {
    _onTrack.Remove(token);
}

}  // namespace LinkdeckPwa::WebObjects::WebRtc
