/*
 * Keeps timers in two tables under one mutex: one by id, which owns them, and one sorted by due
 * time, which holds only the scheduled ones. PopDue takes out a due timer and Fire then runs or
 * posts its callback without the lock. Change notices are also sent outside the lock, so they may
 * call back into the queue. Handles reach their timer by id, and an id that is gone is ignored.
 */
#include "TimerQueue.h"

#include <vector>

#include "plat/TaskHooks.h"

namespace plat::detail {
namespace {

class QueuedTimer final : public ITimer {
public:
    QueuedTimer(std::weak_ptr<TimerQueue> queue, std::uint64_t id)
        : queue_(std::move(queue)), id_(id) {}
    // Letting go of the handle removes the timer, but a firing already taken out can still run, as
    // it shares the callback.
    ~QueuedTimer() override {
        if (auto queue = queue_.lock()) {
            queue->Erase(id_);
        }
    }
    void Change(Duration due, Duration period) override {
        if (auto queue = queue_.lock()) {
            queue->Change(id_, due, period);
        }
    }
    void Stop() override {
        if (auto queue = queue_.lock()) {
            queue->Stop(id_);
        }
    }

private:
    std::weak_ptr<TimerQueue> queue_;
    std::uint64_t id_;
};

}  // namespace

std::unique_ptr<ITimer> TimerQueue::Create(std::function<void()> callback, Duration due,
                                           Duration period, std::shared_ptr<SyncContext> target) {
    if (!callback) {
        throw ArgumentNullException("Value cannot be null. (Parameter 'callback')");
    }
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = ++last_id_;
        Timer& timer = timers_[id];
        timer.callback = std::make_shared<const std::function<void()>>(std::move(callback));
        timer.target = std::move(target);
        timer.period = period;
        ScheduleLocked(id, timer, now_() + due);
    }
    if (on_schedule_changed_) {
        on_schedule_changed_();
    }
    return std::make_unique<QueuedTimer>(weak_from_this(), id);
}

void TimerQueue::Change(std::uint64_t id, Duration due, Duration period) {
    {
        std::lock_guard lock(mutex_);
        const auto found = timers_.find(id);
        if (found == timers_.end()) {
            return;
        }
        // The old entry must go first, since scheduling overwrites the key that finds it; a
        // leftover would fire the timer an extra time.
        UnscheduleLocked(found->second);
        found->second.period = period;
        ScheduleLocked(id, found->second, now_() + due);
    }
    if (on_schedule_changed_) {
        on_schedule_changed_();
    }
}

void TimerQueue::Stop(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = timers_.find(id);
    if (found != timers_.end()) {
        // The timer stays in the id table, so a later Change can start it again.
        UnscheduleLocked(found->second);
    }
}

void TimerQueue::Erase(std::uint64_t id) {
    std::shared_ptr<const std::function<void()>> callback;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    const auto found = timers_.find(id);
    if (found == timers_.end()) {
        return;
    }
    UnscheduleLocked(found->second);
    callback = std::move(found->second.callback);
    timers_.erase(found);
}

std::optional<TimerQueue::Firing> TimerQueue::PopDue(SteadyTime limit, bool skip_missed) {
    std::lock_guard lock(mutex_);
    if (by_due_.empty() || by_due_.begin()->first.first > limit) {
        return std::nullopt;
    }
    // Copied out, since the erase below destroys the map entry.
    const auto [key, id] = *by_due_.begin();
    by_due_.erase(by_due_.begin());
    Timer& timer = timers_.at(id);
    timer.key.reset();
    Firing firing{timer.callback, timer.target, key.first};
    // A zero or negative period means one shot: the timer keeps its id but has no due entry.
    if (timer.period > Duration::zero()) {
        SteadyTime next = key.first + timer.period;
        if (skip_missed && next <= limit) {
            // With due 100, period 10 and limit 135, next would be 110, so skip_missed moves it to
            // 145; without it, 110, 120 and 130 are popped in turn.
            next = limit + timer.period;
        }
        ScheduleLocked(id, timer, next);
    }
    return firing;
}

std::optional<SteadyTime> TimerQueue::NextDue() const {
    std::lock_guard lock(mutex_);
    if (by_due_.empty()) {
        return std::nullopt;
    }
    return by_due_.begin()->first.first;
}

std::size_t TimerQueue::ScheduledCount() const {
    std::lock_guard lock(mutex_);
    return by_due_.size();
}

void TimerQueue::Clear() {
    std::unordered_map<std::uint64_t, Timer> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(timers_);
        by_due_.clear();
    }
}

void TimerQueue::Fire(const Firing& firing) {
    if (firing.target) {
        (void)firing.target->TryPost([callback = firing.callback] { (*callback)(); });
        return;
    }
    try {
        (*firing.callback)();
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
}

void TimerQueue::ScheduleLocked(std::uint64_t id, Timer& timer, SteadyTime due) {
    // The sequence number keeps keys unique, so timers due at the same instant are popped in the
    // order they were scheduled.
    const Key key{due, ++last_sequence_};
    by_due_.emplace(key, id);
    timer.key = key;
}

void TimerQueue::UnscheduleLocked(Timer& timer) {
    if (timer.key) {
        by_due_.erase(*timer.key);
        timer.key.reset();
    }
}

}  // namespace plat::detail
