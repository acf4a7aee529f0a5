#pragma once

// Conversions between the script's value objects and the engine's types. Every conversion
// maps an absent input to an absent output.

#include <memory>
#include <optional>
#include <vector>

#include "LinkdeckPwa/WebObjects/WebRtc/RTCDataChannelWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceCandidatePairStatsWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceCandidateStatsWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceCandidateWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceServerWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCSessionDescriptionWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCTransportStatsWA.h"
#include "plat/webrtc/DataChannel.h"
#include "plat/webrtc/IceCandidate.h"
#include "plat/webrtc/RTCConfiguration.h"
#include "plat/webrtc/SessionDescription.h"
#include "plat/webrtc/Stats.h"

namespace LinkdeckPwa::WebObjects::WebRtc {

class WAToRTC {
public:
    WAToRTC() = delete;

    // Sdp is the description's text, SdpType its type.
    [[nodiscard]] static std::shared_ptr<RTCSessionDescriptionWA> ToWa(
        const std::shared_ptr<plat::webrtc::SessionDescription>& description);
    [[nodiscard]] static std::shared_ptr<plat::webrtc::SessionDescription> FromWA(
        const std::shared_ptr<RTCSessionDescriptionWA>& description);

    // Candidate is the engine's text form of the candidate line.
    [[nodiscard]] static std::shared_ptr<RTCIceCandidateWA> ToWa(
        const std::shared_ptr<plat::webrtc::IceCandidate>& candidate);
    // Throws plat::ArgumentException when Candidate is no candidate line.
    [[nodiscard]] static std::shared_ptr<plat::webrtc::IceCandidate> FromWA(
        const std::shared_ptr<RTCIceCandidateWA>& candidate);

    // Credential becomes the engine's Password; the Urls are copied. Throws
    // plat::ArgumentNullException when the server has no Urls.
    [[nodiscard]] static std::optional<plat::webrtc::IceServer> FromWA(
        const std::shared_ptr<RTCIceServerWA>& server);
    // Each server in order; an absent server gives an absent entry.
    [[nodiscard]] static std::optional<std::vector<std::optional<plat::webrtc::IceServer>>> FromWA(
        const std::optional<std::vector<std::shared_ptr<RTCIceServerWA>>>& servers);

    // A new data channel object on the channel; call it on the thread whose context its
    // events are to reach.
    [[nodiscard]] static std::shared_ptr<RTCDataChannelWA> ToWa(
        const std::shared_ptr<plat::webrtc::DataChannel>& channel);

    [[nodiscard]] static std::shared_ptr<RTCTransportStatsWA> ToWa(
        const plat::webrtc::TransportStats& stats);
    // The engine's TransportId is not carried.
    [[nodiscard]] static std::shared_ptr<RTCIceCandidatePairStatsWA> ToWa(
        const plat::webrtc::IceCandidatePairStats& stats);
    // Port and Priority are widened, sign and all.
    [[nodiscard]] static std::shared_ptr<RTCIceCandidateStatsWA> ToWa(
        const plat::webrtc::IceCandidateStats& stats);
};

}  // namespace LinkdeckPwa::WebObjects::WebRtc
