/*
 * Copies WebRTC values between the engine's types and the WA objects: ToWa makes the WA side,
 * FromWA goes back. The functions keep no state between calls. Where the argument is a pointer or
 * an optional list, a null or absent input gives a null or absent result, so callers need no check
 * of their own. Session descriptions and candidates are rebuilt through the engine's creation
 * functions, while ICE servers and statistics are copied field by field.
 */
#include "LinkdeckPwa/WebObjects/WebRtc/WAToRTC.h"

#include "plat/Exception.h"
#include "plat/webrtc/WebRTC.h"

namespace LinkdeckPwa::WebObjects::WebRtc {

using plat::webrtc::WebRTC;

std::shared_ptr<RTCSessionDescriptionWA> WAToRTC::ToWa(
    const std::shared_ptr<plat::webrtc::SessionDescription>& description) {
    if (!description) {
        return nullptr;
    }
    return std::make_shared<RTCSessionDescriptionWA>(description->Type(), description->ToString());
}

std::shared_ptr<plat::webrtc::SessionDescription> WAToRTC::FromWA(
    const std::shared_ptr<RTCSessionDescriptionWA>& description) {
    if (!description) {
        return nullptr;
    }
    return WebRTC::CreateSessionDescription(description->SdpType(), description->Sdp());
}

std::shared_ptr<RTCIceCandidateWA> WAToRTC::ToWa(
    const std::shared_ptr<plat::webrtc::IceCandidate>& candidate) {
    if (!candidate) {
        return nullptr;
    }
    // The candidate text comes first here but last in the CreateIceCandidate call of FromWA. The
    // text and the mid are both strings, so swapping them here would still compile.
    return std::make_shared<RTCIceCandidateWA>(candidate->ToString(), candidate->SdpMid(),
                                               candidate->SdpMLineIndex());
}

std::shared_ptr<plat::webrtc::IceCandidate> WAToRTC::FromWA(
    const std::shared_ptr<RTCIceCandidateWA>& candidate) {
    if (!candidate) {
        return nullptr;
    }
    return WebRTC::CreateIceCandidate(candidate->SdpMid(), candidate->SdpMLineIndex(),
                                      candidate->Candidate());
}

std::optional<plat::webrtc::IceServer> WAToRTC::FromWA(
    const std::shared_ptr<RTCIceServerWA>& server) {
    if (!server) {
        return std::nullopt;
    }
    // Only a missing list is refused. An empty one passes and gives a server with no addresses.
    if (!server->Urls()) {
        throw plat::ArgumentNullException("An ICE server needs its Urls.", "Urls", nullptr);
    }
    plat::webrtc::IceServer converted;
    converted.Password = server->Credential();
    converted.Urls = *server->Urls();
    converted.Username = server->Username();
    return converted;
}

// An absent list stays absent and an empty list stays empty, so the two remain distinct for the
// configuration that receives them.
std::optional<std::vector<std::optional<plat::webrtc::IceServer>>> WAToRTC::FromWA(
    const std::optional<std::vector<std::shared_ptr<RTCIceServerWA>>>& servers) {
    if (!servers) {
        return std::nullopt;
    }
    std::vector<std::optional<plat::webrtc::IceServer>> converted;
    converted.reserve(servers->size());
    for (const auto& server : *servers) {
        // A null entry becomes an empty optional instead of being skipped, so count and positions
        // match the input: {a, null, b} gives three entries with the middle one empty. A server
        // without Urls throws from here and ends the whole conversion.
        converted.push_back(FromWA(server));
    }
    return converted;
}

std::shared_ptr<RTCDataChannelWA> WAToRTC::ToWa(
    const std::shared_ptr<plat::webrtc::DataChannel>& channel) {
    if (!channel) {
        return nullptr;
    }
    return RTCDataChannelWA::Create(channel);
}

// Statistics arrive by reference, so there is no null case. The result is a new object filled once
// from the values at the time of the call.
std::shared_ptr<RTCTransportStatsWA> WAToRTC::ToWa(const plat::webrtc::TransportStats& stats) {
    auto converted = std::make_shared<RTCTransportStatsWA>();
    converted->SelectedCandidatePairId(stats.SelectedCandidatePairId);
    converted->Id(stats.Id);
    return converted;
}

std::shared_ptr<RTCIceCandidatePairStatsWA> WAToRTC::ToWa(
    const plat::webrtc::IceCandidatePairStats& stats) {
    auto converted = std::make_shared<RTCIceCandidatePairStatsWA>();
    converted->LocalCandidateId(stats.LocalCandidateId);
    converted->RemoteCandidateId(stats.RemoteCandidateId);
    converted->Nominated(stats.Nominated);
    converted->State(stats.State);
    converted->Id(stats.Id);
    return converted;
}

std::shared_ptr<RTCIceCandidateStatsWA> WAToRTC::ToWa(
    const plat::webrtc::IceCandidateStats& stats) {
    auto converted = std::make_shared<RTCIceCandidateStatsWA>();
    converted->CandidateType(stats.CandidateType);
    converted->Id(stats.Id);
    converted->Ip(stats.Ip);
    converted->NetworkType(stats.NetworkType);
    // Port and priority leave as signed 64-bit numbers, wide enough for any unsigned 32-bit value:
    // 4294967295 stays positive here but would not fit a signed 32-bit type.
    converted->Port(static_cast<std::int64_t>(stats.Port));
    converted->Priority(static_cast<std::int64_t>(stats.Priority));
    converted->Protocol(stats.Protocol);
    converted->RelayProtocol(stats.RelayProtocol);
    converted->TransportId(stats.TransportId);
    converted->Url(stats.Url);
    return converted;
}

}  // namespace LinkdeckPwa::WebObjects::WebRtc
