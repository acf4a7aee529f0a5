#pragma once

// What the connections of one in-memory factory share: the engine, the token registry
// through which an answer finds its offerer, and the one mutex over all their state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plat/webrtc/InMemoryEngine.h"

namespace plat::webrtc {
class InMemoryPeerConnection;
}

namespace plat::webrtc::detail {

struct PeerRegistry {
    PeerRegistry(std::shared_ptr<InMemoryEngine> engine_, std::uint64_t drain_rate)
        : engine(std::move(engine_)),
          signaling(engine->SignalingThread().Context()),
          worker(engine->WorkerThread().Context()),
          network(engine->NetworkThread().Context()),
          channel_drain_rate(drain_rate) {}

    // The live connection that goes by `token`, or null. Forgets connections that are gone.
    [[nodiscard]] std::shared_ptr<InMemoryPeerConnection> FindLocked(const std::string& token) {
        std::shared_ptr<InMemoryPeerConnection> found;
        std::erase_if(connections, [&](const auto& entry) {
            auto live = entry.second.lock();
            if (!live) {
                return true;
            }
            if (entry.first == token) {
                found = std::move(live);
            }
            return false;
        });
        return found;
    }

    const std::shared_ptr<InMemoryEngine> engine;
    const std::shared_ptr<SyncContext> signaling;
    const std::shared_ptr<SyncContext> worker;
    const std::shared_ptr<SyncContext> network;
    const std::uint64_t channel_drain_rate;

    // Guards what follows and the state of every connection of this registry. Never held
    // while destroying a connection.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::weak_ptr<InMemoryPeerConnection>>> connections;
    std::size_t created = 0;
    std::int32_t next_port = 50000;
};

}  // namespace plat::webrtc::detail
