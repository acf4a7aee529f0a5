/*
 * Builds in-memory peer connections and tracks them in one registry that the factory shares with
 * them. The registry holds only weak references, so it does not keep a connection alive, and
 * listing skips those already gone. Creating, listing and counting take the registry's mutex.
 */
#include "plat/webrtc/InMemoryPeerConnectionFactory.h"

#include "PeerRegistry.h"
#include "plat/Exception.h"
#include "plat/Guid.h"

namespace plat::webrtc {
namespace {

// Must run before the registry is built, since the registry's constructor dereferences the engine
// in its initializer list.
std::shared_ptr<InMemoryEngine> Checked(std::shared_ptr<InMemoryEngine> engine) {
    if (!engine) {
        throw ArgumentNullException("The engine must not be null.", "engine", nullptr);
    }
    return engine;
}

}  // namespace

InMemoryPeerConnectionFactory::InMemoryPeerConnectionFactory(std::shared_ptr<InMemoryEngine> engine,
                                                             std::uint64_t channelDrainRate)
    : registry_(
          std::make_shared<detail::PeerRegistry>(Checked(std::move(engine)), channelDrainRate)) {}

InMemoryPeerConnectionFactory::~InMemoryPeerConnectionFactory() = default;

std::shared_ptr<PeerConnection> InMemoryPeerConnectionFactory::CreatePeerConnection(
    RTCConfiguration configuration, std::shared_ptr<PeerConnectionDependencies> dependencies) {
    if (!dependencies || !dependencies->Observer) {
        throw ArgumentNullException("A peer connection needs dependencies with an observer.",
                                    "dependencies", nullptr);
    }
    auto token = Guid::NewGuid().ToString();
    auto connection = std::make_shared<InMemoryPeerConnection>(
        std::move(configuration), std::move(dependencies), registry_, token);
    // Locked only now, so the connection's constructor runs without the mutex. Declared after
    // `connection`, the lock is also released first if emplace_back throws.
    std::lock_guard lock(registry_->mutex);
    registry_->connections.emplace_back(std::move(token), connection);
    ++registry_->created;
    return connection;
}

const std::shared_ptr<InMemoryEngine>& InMemoryPeerConnectionFactory::Engine() const noexcept {
    // Needs no lock, because the registry's engine pointer is const.
    return registry_->engine;
}

std::vector<std::shared_ptr<InMemoryPeerConnection>> InMemoryPeerConnectionFactory::Connections()
    const {
    std::vector<std::shared_ptr<InMemoryPeerConnection>> live;
    std::lock_guard lock(registry_->mutex);
    for (const auto& [token, connection] : registry_->connections) {
        if (auto alive = connection.lock()) {
            live.push_back(std::move(alive));
        }
    }
    return live;
}

std::size_t InMemoryPeerConnectionFactory::CreatedCount() const {
    std::lock_guard lock(registry_->mutex);
    // Counts creations, not live connections: with three created and one released this stays 3,
    // while Connections() returns two.
    return registry_->created;
}

}  // namespace plat::webrtc
