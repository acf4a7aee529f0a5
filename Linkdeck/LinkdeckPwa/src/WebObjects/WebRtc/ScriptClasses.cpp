// The WebRTC objects as script sees them.

#include <plat/jsengine/ScriptClass.h>
#include <plat/media/IMediaSource.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/WebRtc/MediaStream.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCDataChannelWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceCandidatePairStatsWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceCandidateStatsWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceCandidateWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceServerWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCPeerConnectionWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCSessionDescriptionWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCTransportStatsWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/WebRTCObjectFactory.h"

namespace LinkdeckPwa {

using plat::jsengine::ScriptClass;
using namespace WebObjects::WebRtc;

namespace {

constexpr const char* kNamespace = "LinkdeckPwa.WebObjects.WebRtc.";

std::string Named(const char* shortName) {
    return std::string(kNamespace) + shortName;
}

void RegisterValueObjects(plat::jsengine::ClassRegistry& registry) {
    ScriptClass<RTCIceCandidateWA>(registry, Named("RTCIceCandidateWA"))
        .DefaultConstructor()
        .Property("Candidate", &RTCIceCandidateWA::Candidate, &RTCIceCandidateWA::Candidate)
        .Property("SdpMid", &RTCIceCandidateWA::SdpMid, &RTCIceCandidateWA::SdpMid)
        .Property("SdpMLineIndex", &RTCIceCandidateWA::SdpMLineIndex,
                  &RTCIceCandidateWA::SdpMLineIndex);
    ScriptClass<RTCIceServerWA>(registry, Named("RTCIceServerWA"))
        .DefaultConstructor()
        .Property("Credential", &RTCIceServerWA::Credential, &RTCIceServerWA::Credential)
        .Property("Urls", &RTCIceServerWA::Urls, &RTCIceServerWA::Urls)
        .Property("Username", &RTCIceServerWA::Username, &RTCIceServerWA::Username);
    ScriptClass<RTCSessionDescriptionWA>(registry, Named("RTCSessionDescriptionWA"))
        .DefaultConstructor()
        .Property("Sdp", &RTCSessionDescriptionWA::Sdp, &RTCSessionDescriptionWA::Sdp)
        .Property("SdpType", &RTCSessionDescriptionWA::SdpType, &RTCSessionDescriptionWA::SdpType);
    using PairStats = RTCIceCandidatePairStatsWA;
    ScriptClass<PairStats>(registry, Named("RTCIceCandidatePairStatsWA"))
        .DefaultConstructor()
        .Property("Id", &PairStats::Id, &PairStats::Id)
        .Property("LocalCandidateId", &PairStats::LocalCandidateId, &PairStats::LocalCandidateId)
        .Property("Nominated", &PairStats::Nominated, &PairStats::Nominated)
        .Property("RemoteCandidateId", &PairStats::RemoteCandidateId, &PairStats::RemoteCandidateId)
        .Property("State", &PairStats::State, &PairStats::State);
    using CandidateStats = RTCIceCandidateStatsWA;
    ScriptClass<CandidateStats>(registry, Named("RTCIceCandidateStatsWA"))
        .DefaultConstructor()
        .Property("CandidateType", &CandidateStats::CandidateType, &CandidateStats::CandidateType)
        .Property("Id", &CandidateStats::Id, &CandidateStats::Id)
        .Property("Ip", &CandidateStats::Ip, &CandidateStats::Ip)
        .Property("NetworkType", &CandidateStats::NetworkType, &CandidateStats::NetworkType)
        .Property("Port", &CandidateStats::Port, &CandidateStats::Port)
        .Property("Priority", &CandidateStats::Priority, &CandidateStats::Priority)
        .Property("Protocol", &CandidateStats::Protocol, &CandidateStats::Protocol)
        .Property("RelayProtocol", &CandidateStats::RelayProtocol, &CandidateStats::RelayProtocol)
        .Property("TransportId", &CandidateStats::TransportId, &CandidateStats::TransportId)
        .Property("Url", &CandidateStats::Url, &CandidateStats::Url);
    ScriptClass<RTCTransportStatsWA>(registry, Named("RTCTransportStatsWA"))
        .DefaultConstructor()
        .Property("Id", &RTCTransportStatsWA::Id, &RTCTransportStatsWA::Id)
        .Property("SelectedCandidatePairId", &RTCTransportStatsWA::SelectedCandidatePairId,
                  &RTCTransportStatsWA::SelectedCandidatePairId);
}

void RegisterPeerConnection(plat::jsengine::ClassRegistry& registry) {
    using PC = RTCPeerConnectionWA;
    // Its factory takes engine objects, which script cannot hold: construction from script fails.
    ScriptClass<PC>(registry, Named("RTCPeerConnectionWA"))
        .Factory(&PC::Create)
        .Implements<CommonComponent::ISubscribable>()
        .Event("OnConnectionStateChange", &PC::add_OnConnectionStateChange,
               &PC::remove_OnConnectionStateChange)
        .Event("OnDataChannel", &PC::add_OnDataChannel, &PC::remove_OnDataChannel)
        .Event("OnIceCandidate", &PC::add_OnIceCandidate, &PC::remove_OnIceCandidate)
        .Event("OnIceConnectionStateChange", &PC::add_OnIceConnectionStateChange,
               &PC::remove_OnIceConnectionStateChange)
        .Event("OnIceGatheringStateChange", &PC::add_OnIceGatheringStateChange,
               &PC::remove_OnIceGatheringStateChange)
        .Event("OnNegotiationNeeded", &PC::add_OnNegotiationNeeded, &PC::remove_OnNegotiationNeeded)
        .Event("OnRemoveTrack", &PC::add_OnRemoveTrack, &PC::remove_OnRemoveTrack)
        .Event("OnSignalingStateChange", &PC::add_OnSignalingStateChange,
               &PC::remove_OnSignalingStateChange)
        .Event("OnTrack", &PC::add_OnTrack, &PC::remove_OnTrack)
        .Method("AddIceCandidate", &PC::AddIceCandidate)
        .Method("Close", &PC::Close)
        .Method("CreateAnswer", &PC::CreateAnswer)
        .Method("CreateDataChannel", &PC::CreateDataChannel)
        .Method("CreateOffer", &PC::CreateOffer)
        .Property("CurrentLocalDescription", &PC::CurrentLocalDescription)
        .Property("CurrentRemoteDescription", &PC::CurrentRemoteDescription)
        .Property("IceConnectionState", &PC::IceConnectionState)
        .Property("IceGatheringState", &PC::IceGatheringState)
        .Property("LocalDescription", &PC::LocalDescription)
        .Property("PendingLocalDescription", &PC::PendingLocalDescription)
        .Property("PendingRemoteDescription", &PC::PendingRemoteDescription)
        .Property("RemoteDescription", &PC::RemoteDescription)
        .Property("SignalingState", &PC::SignalingState)
        .Method("GetCandidatePairStats", &PC::GetCandidatePairStats)
        .Method("GetLocalCandidateStats", &PC::GetLocalCandidateStats)
        .Method("GetRemoteCandidateStats", &PC::GetRemoteCandidateStats)
        .Method("GetTransportStats", &PC::GetTransportStats)
        .Method("SetLocalDescription", &PC::SetLocalDescription)
        .Method("SetRemoteDescription", &PC::SetRemoteDescription);
}

void RegisterDataChannelAndStream(plat::jsengine::ClassRegistry& registry) {
    using DC = RTCDataChannelWA;
    ScriptClass<DC>(registry, Named("RTCDataChannelWA"))
        .Factory(&DC::Create)
        .Implements<CommonComponent::ISubscribable>()
        .Event("OnBufferedAmountLow", &DC::add_OnBufferedAmountLow, &DC::remove_OnBufferedAmountLow)
        .Event("OnClose", &DC::add_OnClose, &DC::remove_OnClose)
        .Event("OnError", &DC::add_OnError, &DC::remove_OnError)
        .Event("OnMessage", &DC::add_OnMessage, &DC::remove_OnMessage)
        .Event("OnOpen", &DC::add_OnOpen, &DC::remove_OnOpen)
        .Property("BinaryType", &DC::BinaryType, &DC::BinaryType)
        .Property("BufferedAmount", &DC::BufferedAmount)
        .Property("BufferedAmountLowThreshold", &DC::BufferedAmountLowThreshold,
                  &DC::BufferedAmountLowThreshold)
        .Property("Label", &DC::Label)
        .Property("Protocol", &DC::Protocol)
        .Method("Send", &DC::Send)
        .Method("TrySend", &DC::TrySend);
    // The stream's source is a player's token: script only hands it on.
    ScriptClass<plat::media::IMediaSource>(registry, "Windows.Media.Core.IMediaSource");
    ScriptClass<MediaStream>(registry, Named("MediaStream"))
        .Factory(&MediaStream::Create)
        .Method("FetchIMediaSource", &MediaStream::FetchIMediaSource);
}

}  // namespace

void RegisterWebRtcScriptClasses(plat::jsengine::ClassRegistry& registry) {
    RegisterValueObjects(registry);
    RegisterPeerConnection(registry);
    RegisterDataChannelAndStream(registry);
    using Factory = WebRTCObjectFactory;
    using Servers = std::optional<std::vector<std::shared_ptr<RTCIceServerWA>>>;
    ScriptClass<Factory>(registry, "LinkdeckPwa.WebRTCObjectFactory")
        .DefaultConstructor()
        .Method("CreateIceCandidate", &Factory::CreateIceCandidate)
        .Method("CreateIceServer", &Factory::CreateIceServer)
        .Method("CreatePeerConnection",
                static_cast<std::shared_ptr<RTCPeerConnectionWA> (Factory::*)() const>(
                    &Factory::CreatePeerConnection))
        .Method(
            "CreatePeerConnection",
            static_cast<std::shared_ptr<RTCPeerConnectionWA> (Factory::*)(const Servers&) const>(
                &Factory::CreatePeerConnection))
        .Method("CreateRpcMessageSerializer", &Factory::CreateRpcMessageSerializer)
        .Method("CreateRpcTransport", &Factory::CreateRpcTransport)
        .Method("CreateSessionDescription", &Factory::CreateSessionDescription)
        .Property("Lib", &Factory::Lib);
}

}  // namespace LinkdeckPwa
