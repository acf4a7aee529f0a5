/*
 * Queues work that runs only when someone calls RunOne or RunUntilIdle, on the calling thread. The
 * mutex guards the queue and the closed flag but is not held while an item runs, so items may post
 * more work. After Close, posts are refused.
 */
#include "plat/ManualLoop.h"

#include "WorkQueue.h"

namespace plat {

std::shared_ptr<ManualLoop> ManualLoop::Create() { return std::make_shared<ManualLoop>(); }

ManualLoop::~ManualLoop() { Close(); }

bool ManualLoop::TryPost(Work work) {
    std::lock_guard lock(mutex_);
    if (closed_) {
        return false;
    }
    items_.push_back(std::move(work));
    return true;
}

bool ManualLoop::HasThreadAccess() const { return SyncContext::CurrentRaw() == this; }

std::optional<Work> ManualLoop::TakeNext() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) {
        return std::nullopt;
    }
    Work work = std::move(items_.front());
    items_.pop_front();
    return work;
}

bool ManualLoop::RunOne() {
    auto work = TakeNext();
    if (!work) {
        return false;
    }
    SyncContextScope current(shared_from_this());
    detail::RunWorkItem(*work);
    return true;
}

std::size_t ManualLoop::RunUntilIdle() {
    std::size_t ran = 0;
    // Work posted by a running item is run and counted too, so an item that keeps reposting itself
    // keeps this from returning.
    while (RunOne()) {
        ++ran;
    }
    return ran;
}

std::size_t ManualLoop::PendingCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

void ManualLoop::Close() {
    // Declared outside the lock's scope so that items are destroyed after the unlock; a destructor
    // that called back into the loop would otherwise deadlock.
    std::deque<Work> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(items_);
    }
}

}  // namespace plat
