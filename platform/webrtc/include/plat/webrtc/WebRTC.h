#pragma once

// Makers of the engine's value objects from their script-side parts.

#include <cstdint>
#include <memory>
#include <string>

#include "plat/webrtc/IceCandidate.h"
#include "plat/webrtc/SessionDescription.h"

namespace plat::webrtc {

class WebRTC {
public:
    WebRTC() = delete;

    // Keeps the text as given: whether it is a description this engine can use is decided
    // when it is set on a connection.
    [[nodiscard]] static std::shared_ptr<SessionDescription> CreateSessionDescription(
        SdpType type, std::string sdp);

    // Throws plat::ArgumentException when `candidate` is no candidate line.
    [[nodiscard]] static std::shared_ptr<IceCandidate> CreateIceCandidate(
        std::string sdpMid, std::int32_t sdpMLineIndex, const std::string& candidate);
};

}  // namespace plat::webrtc
