#pragma once

// Script's way into WebRTC: makes peer connections on the process's engine, the value
// objects script passes in and gets back, and the peer transport and serializer for a
// channel.
//
// Threads: called on the script's thread; peer connections made here deliver their events
// to that thread's SyncContext.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/PwaPeerTransport.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Serialization.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCDataChannelWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceCandidateWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCIceServerWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCPeerConnectionWA.h"
#include "LinkdeckPwa/WebObjects/WebRtc/RTCSessionDescriptionWA.h"
#include "plat/webrtc/PeerConnectionFactory.h"

namespace LinkdeckPwa {

class WebRTCObjectFactory final {
public:
    // Which WebRTC implementation script talks to.
    static constexpr const char* kLib = "winrtc";

    // On the process's engine, made with its three threads on first use and kept until the
    // process ends.
    WebRTCObjectFactory();
    // On `peerConnectionFactory` (tests give each their own engine). Throws
    // plat::ArgumentNullException for null.
    explicit WebRTCObjectFactory(
        std::shared_ptr<plat::webrtc::PeerConnectionFactory> peerConnectionFactory);

    // Script-facing members.
    [[nodiscard]] std::shared_ptr<WebObjects::WebRtc::RTCIceCandidateWA> CreateIceCandidate(
        std::string candidate, std::string sdpMid, std::uint16_t sdpLineIndex) const;
    [[nodiscard]] std::shared_ptr<WebObjects::WebRtc::RTCIceServerWA> CreateIceServer(
        std::optional<std::vector<std::string>> urls, std::string username,
        std::string credential) const;
    // Unified-plan semantics; everything else at the engine's defaults.
    [[nodiscard]] std::shared_ptr<WebObjects::WebRtc::RTCPeerConnectionWA> CreatePeerConnection()
        const;
    // The servers, balanced bundling, unified-plan semantics and every transport type. Throws
    // plat::ArgumentNullException, before anything is made, for a server without Urls.
    [[nodiscard]] std::shared_ptr<WebObjects::WebRtc::RTCPeerConnectionWA> CreatePeerConnection(
        const std::optional<std::vector<std::shared_ptr<WebObjects::WebRtc::RTCIceServerWA>>>&
            iceServers) const;
    [[nodiscard]] std::shared_ptr<WebObjects::RpcLayer::Serialization::Serialization>
    CreateRpcMessageSerializer() const;
    [[nodiscard]] std::shared_ptr<WebObjects::RpcLayer::RpcTransport::PwaPeerTransport>
    CreateRpcTransport(std::shared_ptr<WebObjects::WebRtc::RTCDataChannelWA> dataChannel) const;
    [[nodiscard]] std::shared_ptr<WebObjects::WebRtc::RTCSessionDescriptionWA>
    CreateSessionDescription(plat::webrtc::SdpType type, std::string sdp) const;
    [[nodiscard]] std::string Lib() const { return kLib; }

private:
    [[nodiscard]] static const std::shared_ptr<plat::webrtc::PeerConnectionFactory>&
    ProcessEngine();
    [[nodiscard]] std::shared_ptr<WebObjects::WebRtc::RTCPeerConnectionWA> Make(
        plat::webrtc::RTCConfiguration configuration, bool sharedDependencies) const;

    const std::shared_ptr<plat::webrtc::PeerConnectionFactory> _peerConnectionFactory;
};

}  // namespace LinkdeckPwa
