#pragma once

// Runs work on a context one item at a time, in the order it was queued, whatever the context:
// on a thread pool two posts may otherwise run at once or overtake each other, and a watcher's
// events must not. Safe to enqueue from any thread; never runs work inside `Enqueue`.
// The context is held weakly: the drain it holds keeps this queue alive, and a context that
// held itself through it would never be freed (a test's loop dropped undrained).

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "plat/SyncContext.h"
#include "plat/TaskHooks.h"

namespace plat::devices::detail {

class SerialWorkQueue : public std::enable_shared_from_this<SerialWorkQueue> {
public:
    explicit SerialWorkQueue(const std::shared_ptr<SyncContext>& context) : context_(context) {}

    // False when the context refused the drain or is gone; the work is dropped.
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
        const auto context = context_.lock();
        if (context != nullptr && context->TryPost([self] { self->Drain(); })) {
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

    const std::weak_ptr<SyncContext> context_;
    std::mutex mutex_;
    std::deque<Work> items_;
    bool draining_ = false;
};

}  // namespace plat::devices::detail
