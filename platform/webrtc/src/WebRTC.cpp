/*
 * Builds session descriptions and ICE candidates as shared objects, moving the by-value strings
 * into the constructors; whatever a constructor throws, as for a malformed candidate line, passes
 * straight to the caller.
 */
#include "plat/webrtc/WebRTC.h"

namespace plat::webrtc {

std::shared_ptr<SessionDescription> WebRTC::CreateSessionDescription(SdpType type,
                                                                     std::string sdp) {
    return std::make_shared<SessionDescription>(type, std::move(sdp));
}

std::shared_ptr<IceCandidate> WebRTC::CreateIceCandidate(std::string sdpMid,
                                                         std::int32_t sdpMLineIndex,
                                                         const std::string& candidate) {
    return std::make_shared<IceCandidate>(std::move(sdpMid), sdpMLineIndex, candidate);
}

}  // namespace plat::webrtc
