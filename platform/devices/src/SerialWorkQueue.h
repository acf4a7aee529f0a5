#pragma once

// Runs work on a context one item at a time, in the order it was queued, whatever the context:
// on a thread pool two posts may otherwise run at once or overtake each other, and a watcher's
// events must not. Safe to enqueue from any thread; never runs work inside `Enqueue`.

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "plat/SyncContext.h"
#include "plat/TaskHooks.h"

namespace plat::devices::detail {

class SerialWorkQueue : public std::enable_shared_from_this<SerialWorkQueue> {
public:
    explicit SerialWorkQueue(std::shared_ptr<SyncContext> context) : context_(std::move(context)) {}

    // False when the context refused the drain (it has shut down); the work is dropped.
    bool Enqueue(Work work) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(work));
            if (draining_) {
                return true;
            }
            draining_ = true;
        }
        auto self = shared_from_this();
        if (context_->TryPost([self] { self->Drain(); })) {
            return true;
        }
        std::lock_guard lock(mutex_);
        items_.clear();
        draining_ = false;
        return false;
    }

private:
    void Drain() {
        for (;;) {
            Work next;
            {
                std::lock_guard lock(mutex_);
                if (items_.empty()) {
                    draining_ = false;
                    return;
                }
                next = std::move(items_.front());
                items_.pop_front();
            }
            try {
                next();
            } catch (...) {
                // A throwing handler must not stall the events behind it.
                ReportUnhandledException(std::current_exception());
            }
        }
    }

    std::shared_ptr<SyncContext> context_;
    std::mutex mutex_;
    std::deque<Work> items_;
    bool draining_ = false;
};

}  // namespace plat::devices::detail
