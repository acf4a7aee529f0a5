/*
 * Carries socket events from the thread that raises them to the test thread. Both handlers append
 * under one mutex and wake the condition variable on which the Wait methods sleep. The getters
 * return copies, so a test can examine a result while more events come in.
 */
#pragma once

// Collects what a message WebSocket raises, for tests to wait on with a deadline.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "plat/net/MessageWebSocket.h"

namespace plat::net::testing {

// Collects what the socket raises and waits for it with a deadline.
class Recorder {
public:
    explicit Recorder(IMessageWebSocket& socket) {
        socket.MessageReceived().Add([this](const MessageReceivedEventArgs& args) {
            std::lock_guard lock(mutex_);
            messages_.push_back(args);
            // Kept in step with messages_: entry 0 is the thread that delivered message 0.
            threads_.push_back(std::this_thread::get_id());
            changed_.notify_all();
        });
        socket.Closed().Add([this](const WebSocketClosedEventArgs& args) {
            std::lock_guard lock(mutex_);
            closes_.push_back(args);
            changed_.notify_all();
        });
    }
    bool WaitMessages(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Counts everything since construction, so messages that came before the call are
        // included. Returns false when 20 seconds pass first.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return messages_.size() >= count; });
    }
    bool WaitClosed() {
        std::unique_lock lock(mutex_);
        // The predicate is checked before sleeping, so a close that has already happened returns
        // at once.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return !closes_.empty(); });
    }
    std::vector<MessageReceivedEventArgs> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<WebSocketClosedEventArgs> Closes() {
        std::lock_guard lock(mutex_);
        return closes_;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<MessageReceivedEventArgs> messages_;
    std::vector<WebSocketClosedEventArgs> closes_;
    std::vector<std::thread::id> threads_;
};

}  // namespace plat::net::testing
