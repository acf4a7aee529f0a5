#pragma once

// One ICE candidate: the media section it belongs to and its candidate line, parsed.

#include <cstdint>
#include <string>

namespace plat::webrtc {

// Immutable; safe from any thread. Made by WebRTC::CreateIceCandidate or by the engine.
class IceCandidate final {
public:
    // The parts of "candidate:<foundation> <component> <protocol> <priority> <address> <port>
    // typ <type> [<name> <value>]...".
    struct Fields {
        std::string foundation;
        std::uint32_t component = 1;
        std::string protocol;  // lower case
        std::uint32_t priority = 0;
        std::string address;
        std::int32_t port = 0;
        std::string type;
        std::string extensions;  // the name-value pairs after the type, single-spaced
    };

    // Throws plat::ArgumentException when `candidateLine` is no candidate line.
    IceCandidate(std::string sdpMid, std::int32_t sdpMLineIndex, const std::string& candidateLine);

    [[nodiscard]] const std::string& SdpMid() const noexcept { return sdpMid_; }
    [[nodiscard]] std::int32_t SdpMLineIndex() const noexcept { return sdpMLineIndex_; }
    [[nodiscard]] const Fields& Parts() const noexcept { return fields_; }
    // The candidate line in the engine's form: "candidate:" and the fields, single-spaced,
    // the protocol in lower case.
    [[nodiscard]] const std::string& ToString() const noexcept { return text_; }

private:
    std::string sdpMid_;
    std::int32_t sdpMLineIndex_;
    Fields fields_;
    std::string text_;
};

}  // namespace plat::webrtc
