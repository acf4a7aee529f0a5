#pragma once

// Helpers for tests that play script against the WebRTC objects: waiting for an operation,
// and a log of events with the thread each came on.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plat/Exception.h"
#include "plat/Task.h"

namespace LinkdeckPwa::Testing {

// Waits (with a generous deadline) for `task` and hands back its value or rethrows.
template <typename T>
T Await(const plat::Task<T>& task) {
    if (!task.WaitFor(std::chrono::seconds(20))) {
        throw plat::TimeoutException("the operation did not complete");
    }
    return task.Get();
}

// The message of the failure `task` ends with; empty when it succeeds.
template <typename T>
std::string FailureOf(const plat::Task<T>& task) {
    try {
        (void)Await(task);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

class EventLog {
public:
    void Record(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        threads_.push_back(std::this_thread::get_id());
        changed_.notify_all();
    }
    // Returns a function that records `event` each time it is called.
    std::function<void()> Recorder(std::string event) {
        return [this, event = std::move(event)] {
            Record(event);
        };
    }

    [[nodiscard]] std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    [[nodiscard]] std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    [[nodiscard]] std::size_t Count(const std::string& event) const {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event));
    }
    // Waits until `event` has been recorded `times` times.
    void WaitFor(const std::string& event, std::size_t times = 1) const {
        std::unique_lock lock(mutex_);
        const bool seen = changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event)) >=
                   times;
        });
        EXPECT_TRUE(seen) << "never saw " << event << " " << times << " time(s)";
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
    std::vector<std::thread::id> threads_;
};

}  // namespace LinkdeckPwa::Testing
