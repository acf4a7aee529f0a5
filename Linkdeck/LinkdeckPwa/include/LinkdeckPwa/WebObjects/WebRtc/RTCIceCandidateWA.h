#pragma once

// An ICE candidate as script passes it between the two sides. A plain value object: not
// synchronized, used on the script's thread.

#include <cstdint>
#include <string>
#include <utility>

namespace LinkdeckPwa::WebObjects::WebRtc {

class RTCIceCandidateWA final {
public:
    RTCIceCandidateWA() = default;
    RTCIceCandidateWA(std::string candidate, std::string sdpMid, std::int32_t sdpMLineIndex)
        : _candidate(std::move(candidate)),
          _sdpMid(std::move(sdpMid)),
          _sdpMLineIndex(sdpMLineIndex) {}

    // The candidate line.
    [[nodiscard]] const std::string& Candidate() const noexcept { return _candidate; }
    [[nodiscard]] const std::string& SdpMid() const noexcept { return _sdpMid; }
    [[nodiscard]] std::int32_t SdpMLineIndex() const noexcept { return _sdpMLineIndex; }
    void Candidate(std::string value) { _candidate = std::move(value); }
    void SdpMid(std::string value) { _sdpMid = std::move(value); }
    void SdpMLineIndex(std::int32_t value) noexcept { _sdpMLineIndex = value; }

private:
    std::string _candidate;
    std::string _sdpMid;
    std::int32_t _sdpMLineIndex = 0;
};

}  // namespace LinkdeckPwa::WebObjects::WebRtc
