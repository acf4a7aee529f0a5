#pragma once

// The peer-connection factory of the in-memory engine. Connections made by one factory find
// each other through its registry when their offer and answer are exchanged, so two
// connections in one process connect to each other.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "plat/webrtc/InMemoryEngine.h"
#include "plat/webrtc/InMemoryPeerConnection.h"
#include "plat/webrtc/PeerConnectionFactory.h"

namespace plat::webrtc {

namespace detail {
struct PeerRegistry;
}

class InMemoryPeerConnectionFactory final : public PeerConnectionFactory {
public:
    // How fast the channels between two connections move bytes, on the engine's clock;
    // 64 MiB/s, so a paused peer transport resumes within a tick or two.
    static constexpr std::uint64_t kDefaultChannelDrainRate = 64ULL * 1024 * 1024;

    // `channelDrainRate` 0 leaves draining to the test (InMemoryDataChannel::Drain).
    explicit InMemoryPeerConnectionFactory(
        std::shared_ptr<InMemoryEngine> engine,
        std::uint64_t channelDrainRate = kDefaultChannelDrainRate);
    ~InMemoryPeerConnectionFactory() override;

    [[nodiscard]] std::shared_ptr<PeerConnection> CreatePeerConnection(
        RTCConfiguration configuration,
        std::shared_ptr<PeerConnectionDependencies> dependencies) override;

    [[nodiscard]] const std::shared_ptr<InMemoryEngine>& Engine() const noexcept;

    // --- Test controls ---

    // The connections made so far that are still alive, in the order they were made.
    [[nodiscard]] std::vector<std::shared_ptr<InMemoryPeerConnection>> Connections() const;
    // How many connections were ever made.
    [[nodiscard]] std::size_t CreatedCount() const;

private:
    const std::shared_ptr<detail::PeerRegistry> registry_;
};

}  // namespace plat::webrtc
