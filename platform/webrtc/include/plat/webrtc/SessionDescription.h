#pragma once

// An offer, answer, provisional answer or rollback, as its type and its SDP text.

#include <cstdint>
#include <string>
#include <utility>

namespace plat::webrtc {

enum class SdpType : std::int32_t {
    Offer = 0,
    PrAnswer = 1,
    Answer = 2,
    Rollback = 3,
};

// Immutable; safe from any thread. Made by WebRTC::CreateSessionDescription or by the engine.
class SessionDescription final {
public:
    SessionDescription(SdpType type, std::string sdp) : type_(type), sdp_(std::move(sdp)) {}

    [[nodiscard]] SdpType Type() const noexcept { return type_; }
    // The SDP text.
    [[nodiscard]] const std::string& ToString() const noexcept { return sdp_; }

private:
    const SdpType type_;
    const std::string sdp_;
};

}  // namespace plat::webrtc
