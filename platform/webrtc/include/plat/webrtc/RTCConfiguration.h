#pragma once

// How a peer connection is to be set up. A setting left empty means the engine's default;
// the engine keeps the configuration exactly as given.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat::webrtc {

struct IceServer {
    std::vector<std::string> Urls;
    std::string Username;
    // A secret: never logged.
    std::string Password;

    friend bool operator==(const IceServer&, const IceServer&) = default;
};

enum class BundlePolicy : std::int32_t {
    Balanced = 0,
    MaxBundle = 1,
    MaxCompat = 2,
};

enum class SdpSemantics : std::int32_t {
    PlanB = 0,
    UnifiedPlan = 1,
};

enum class IceTransportsType : std::int32_t {
    None = 0,
    Relay = 1,
    NoHost = 2,
    All = 3,
};

struct RTCConfiguration {
    // An empty entry stands for a server that was absent where the list was made.
    std::optional<std::vector<std::optional<IceServer>>> IceServers;
    std::optional<webrtc::BundlePolicy> BundlePolicy;
    std::optional<webrtc::SdpSemantics> SdpSemantics;
    std::optional<IceTransportsType> IceTransportType;
};

}  // namespace plat::webrtc
