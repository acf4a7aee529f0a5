#pragma once

// An offer or answer as script passes it between the two sides. A plain value object: not
// synchronized, used on the script's thread.

#include <string>
#include <utility>

#include "plat/webrtc/SessionDescription.h"

namespace LinkdeckPwa::WebObjects::WebRtc {

class RTCSessionDescriptionWA final {
public:
    RTCSessionDescriptionWA() = default;
    RTCSessionDescriptionWA(plat::webrtc::SdpType sdpType, std::string sdp)
        : _sdp(std::move(sdp)), _sdpType(sdpType) {}

    [[nodiscard]] const std::string& Sdp() const noexcept { return _sdp; }
    [[nodiscard]] plat::webrtc::SdpType SdpType() const noexcept { return _sdpType; }
    void Sdp(std::string value) { _sdp = std::move(value); }
    void SdpType(plat::webrtc::SdpType value) noexcept { _sdpType = value; }

private:
    std::string _sdp;
    plat::webrtc::SdpType _sdpType = plat::webrtc::SdpType::Offer;
};

}  // namespace LinkdeckPwa::WebObjects::WebRtc
