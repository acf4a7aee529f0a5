#pragma once

// Makes peer connections on the engine's threads.

#include <memory>

#include "plat/webrtc/PeerConnection.h"
#include "plat/webrtc/RTCConfiguration.h"

namespace plat::webrtc {

class PeerConnectionFactory {
public:
    PeerConnectionFactory() = default;
    PeerConnectionFactory(const PeerConnectionFactory&) = delete;
    PeerConnectionFactory& operator=(const PeerConnectionFactory&) = delete;
    virtual ~PeerConnectionFactory() = default;

    // Throws plat::ArgumentNullException when `dependencies` or its observer is null.
    [[nodiscard]] virtual std::shared_ptr<PeerConnection> CreatePeerConnection(
        RTCConfiguration configuration,
        std::shared_ptr<PeerConnectionDependencies> dependencies) = 0;
};

}  // namespace plat::webrtc
