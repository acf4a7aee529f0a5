#pragma once

// Test helpers over the in-memory engine: an inbox that collects what reaches one end.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/webrtc/InMemoryEngine.h"

namespace LinkdeckPwa::Testing {

using namespace std::chrono_literals;
inline constexpr auto kDeadline = std::chrono::seconds(20);

// Collects the messages that arrive at a channel end (on the engine's thread).
class PeerInbox {
public:
    explicit PeerInbox(const std::shared_ptr<plat::webrtc::DataChannel>& channel)
        : state_(std::make_shared<State>()),
          observer_(std::make_shared<plat::webrtc::DataChannelObserver>()) {
        observer_->Message.Add([state = state_](const plat::webrtc::DataBuffer& buffer) {
            std::lock_guard lock(state->mutex);
            state->messages.push_back(buffer.data);
            state->changed.notify_all();
        });
        channel->RegisterObserver(observer_);
    }

    // Waits until `count` messages have arrived; returns all that have.
    std::vector<std::vector<std::uint8_t>> WaitFor(std::size_t count) const {
        std::unique_lock lock(state_->mutex);
        (void)state_->changed.wait_for(lock, kDeadline,
                                       [&] { return state_->messages.size() >= count; });
        return state_->messages;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::vector<std::uint8_t>> messages;
    };
    std::shared_ptr<State> state_;
    std::shared_ptr<plat::webrtc::DataChannelObserver> observer_;
};

}  // namespace LinkdeckPwa::Testing
