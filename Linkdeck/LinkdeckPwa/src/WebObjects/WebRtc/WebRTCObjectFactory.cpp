/*
 * Creates the WebRTC and RPC wrapper objects, with the peer connections of one factory all coming
 * from the engine factory it holds. A default-constructed object uses the engine shared by the
 * process, while the other constructor takes one from its caller. Both CreatePeerConnection
 * overloads fill a configuration and end in Make, which creates the engine connection first and
 * then the wrapper that owns its side of it. The remaining methods pass their arguments on to new
 * objects and touch no shared state.
 */
#include "LinkdeckPwa/WebObjects/WebRtc/WebRTCObjectFactory.h"

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/WebRtc/WAToRTC.h"
#include "plat/Exception.h"
#include "plat/webrtc/InMemoryPeerConnectionFactory.h"

namespace LinkdeckPwa {

using Brindlewave::UiCommon::Logger;
using WebObjects::WebRtc::RTCIceCandidateWA;
using WebObjects::WebRtc::RTCIceServerWA;
using WebObjects::WebRtc::RTCPeerConnectionWA;
using WebObjects::WebRtc::RTCSessionDescriptionWA;
using WebObjects::WebRtc::WAToRTC;

// The function-local static is initialised once, even if several threads arrive together, so all
// default-constructed factories get the same engine. The returned reference stays valid until the
// process ends.
const std::shared_ptr<plat::webrtc::PeerConnectionFactory>& WebRTCObjectFactory::ProcessEngine() {
    // Deliberately never destroyed: connections and the engine's threads may be busy until
    // the process ends, and stopping them at exit could run engine work after the logger and
    // the other statics it reaches are gone.
    static const auto& engine = *new std::shared_ptr<plat::webrtc::PeerConnectionFactory>(
        std::make_shared<plat::webrtc::InMemoryPeerConnectionFactory>(
            std::make_shared<plat::webrtc::InMemoryEngine>()));
    return engine;
}

WebRTCObjectFactory::WebRTCObjectFactory() : _peerConnectionFactory(ProcessEngine()) {}

WebRTCObjectFactory::WebRTCObjectFactory(
    std::shared_ptr<plat::webrtc::PeerConnectionFactory> peerConnectionFactory)
    : _peerConnectionFactory(std::move(peerConnectionFactory)) {
    // Tests the member, not the parameter: the parameter has been moved from by now and would be
    // null even after a valid call.
    if (!_peerConnectionFactory) {
        throw plat::ArgumentNullException("The peer connection factory must not be null.",
                                          "peerConnectionFactory", nullptr);
    }
}

std::shared_ptr<RTCIceCandidateWA> WebRTCObjectFactory::CreateIceCandidate(
    std::string candidate, std::string sdpMid, std::uint16_t sdpLineIndex) const {
    // The widening loses nothing, since 0 to 65535 all fit in std::int32_t.
    return std::make_shared<RTCIceCandidateWA>(std::move(candidate), std::move(sdpMid),
                                               static_cast<std::int32_t>(sdpLineIndex));
}

std::shared_ptr<RTCIceServerWA> WebRTCObjectFactory::CreateIceServer(
    std::optional<std::vector<std::string>> urls, std::string username,
    std::string credential) const {
    return std::make_shared<RTCIceServerWA>(std::move(urls), std::move(username),
                                            std::move(credential));
}

// Sets no ICE servers and leaves the other settings at their defaults. The engine and the wrapper
// get the same dependencies object, unlike in the overload that takes servers.
std::shared_ptr<RTCPeerConnectionWA> WebRTCObjectFactory::CreatePeerConnection() const {
    Logger::LogFunction();
    plat::webrtc::RTCConfiguration configuration;
    configuration.SdpSemantics = plat::webrtc::SdpSemantics::UnifiedPlan;
    return Make(std::move(configuration), true);
}

std::shared_ptr<RTCPeerConnectionWA> WebRTCObjectFactory::CreatePeerConnection(
    const std::optional<std::vector<std::shared_ptr<RTCIceServerWA>>>& iceServers) const {
    Logger::LogFunction();
    plat::webrtc::RTCConfiguration configuration;
    // Runs before Make, so a server without Urls throws while no engine connection exists yet. An
    // absent list leaves IceServers absent.
    configuration.IceServers = WAToRTC::FromWA(iceServers);
    configuration.BundlePolicy = plat::webrtc::BundlePolicy::Balanced;
    configuration.SdpSemantics = plat::webrtc::SdpSemantics::UnifiedPlan;
    configuration.IceTransportType = plat::webrtc::IceTransportsType::All;
    return Make(std::move(configuration), false);
}

// The flag chooses between one dependencies object for both sides and a separate one for each.
// Either way there is a single observer, so the wrapper listens to the same object that the engine
// was given.
std::shared_ptr<RTCPeerConnectionWA> WebRTCObjectFactory::Make(
    plat::webrtc::RTCConfiguration configuration, bool sharedDependencies) const {
    // Checked here too, so that a call that cannot succeed leaves no engine connection behind.
    if (!plat::SyncContext::Current()) {
        throw plat::InvalidOperationException(
            "A peer connection object needs a current synchronization context for its events.");
    }
    auto observer = std::make_shared<plat::webrtc::PeerConnectionObserver>();
    auto forWrapper = std::make_shared<plat::webrtc::PeerConnectionDependencies>(observer);
    // In the shared case this copies the pointer, so moving forEngine into the engine call still
    // leaves forWrapper set for the wrapper.
    auto forEngine = sharedDependencies
                         ? forWrapper
                         : std::make_shared<plat::webrtc::PeerConnectionDependencies>(observer);
    auto connection = _peerConnectionFactory->CreatePeerConnection(std::move(configuration),
                                                                   std::move(forEngine));
    // Comes last because the wrapper takes over the finished connection; if the engine call
    // throws, no wrapper is made.
    return RTCPeerConnectionWA::Create(std::move(connection), std::move(observer),
                                       std::move(forWrapper));
}

std::shared_ptr<WebObjects::RpcLayer::Serialization::Serialization>
WebRTCObjectFactory::CreateRpcMessageSerializer() const {
    return std::make_shared<WebObjects::RpcLayer::Serialization::Serialization>();
}

std::shared_ptr<WebObjects::RpcLayer::RpcTransport::PwaPeerTransport>
WebRTCObjectFactory::CreateRpcTransport(
    std::shared_ptr<WebObjects::WebRtc::RTCDataChannelWA> dataChannel) const {
    return WebObjects::RpcLayer::RpcTransport::PwaPeerTransport::Create(std::move(dataChannel));
}

std::shared_ptr<RTCSessionDescriptionWA> WebRTCObjectFactory::CreateSessionDescription(
    plat::webrtc::SdpType type, std::string sdp) const {
    return std::make_shared<RTCSessionDescriptionWA>(type, std::move(sdp));
}

}  // namespace LinkdeckPwa
