#pragma once

// The FIFO queue under EventLoop and ThreadPool: any thread pushes, the owning threads pop.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "plat/SyncContext.h"

namespace plat::detail {

class WorkQueue {
public:
    // False, leaving `work` with the caller, once the queue is closed.
    // Notifies under the lock: once the item can be popped, it may end the loop and the
    // queue with it, so the poster must not touch the queue after unlocking.
    [[nodiscard]] bool TryPush(Work& work) {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return false;
        }
        items_.push_back(std::move(work));
        available_.notify_one();
        return true;
    }

    // Blocks for the next item; nothing once the queue is closed and drained.
    [[nodiscard]] std::optional<Work> Pop() {
        std::unique_lock lock(mutex_);
        available_.wait(lock, [this] { return !items_.empty() || closed_; });
        if (items_.empty()) {
            return std::nullopt;
        }
        Work work = std::move(items_.front());
        items_.pop_front();
        return work;
    }

    // Refuses new work; what was queued before still pops.
    void CloseGracefully() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        available_.notify_all();
    }

    // Refuses new work and hands back what was queued, for the caller to destroy unlocked.
    [[nodiscard]] std::deque<Work> CloseNow() {
        std::deque<Work> dropped;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            dropped.swap(items_);
        }
        available_.notify_all();
        return dropped;
    }

    [[nodiscard]] bool IsClosed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable available_;
    std::deque<Work> items_;
    bool closed_ = false;
};

// Runs one posted item; a failure escaping it goes to the unhandled-exception hook so the
// thread goes on.
void RunWorkItem(Work& work) noexcept;

// Names the calling thread (truncated to what the system keeps).
void SetCurrentThreadName(const std::string& name) noexcept;

}  // namespace plat::detail
