#pragma once

// The timers of one clock, ordered by due time. The clock decides when "now" is and fires
// what PopDue hands it; timer handles refer to their timer by id through a weak pointer,
// so a handle that outlives its clock is inert.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "plat/Clock.h"

namespace plat::detail {

class TimerQueue : public std::enable_shared_from_this<TimerQueue> {
public:
    struct Firing {
        std::shared_ptr<const std::function<void()>> callback;
        std::shared_ptr<SyncContext> target;
        SteadyTime due;
    };

    // `now` is the owning clock's time; `on_schedule_changed` runs, outside the queue's
    // lock, whenever the earliest due time may have moved.
    TimerQueue(std::function<SteadyTime()> now, std::function<void()> on_schedule_changed)
        : now_(std::move(now)), on_schedule_changed_(std::move(on_schedule_changed)) {}

    [[nodiscard]] std::unique_ptr<ITimer> Create(std::function<void()> callback, Duration due,
                                                 Duration period,
                                                 std::shared_ptr<SyncContext> target);
    void Change(std::uint64_t id, Duration due, Duration period);
    void Stop(std::uint64_t id);
    void Erase(std::uint64_t id);

    // Takes the earliest timer due at or before `limit`. A periodic timer is put back one
    // period after its due time or, with `skip_missed`, one period after `limit` when that
    // is already past.
    [[nodiscard]] std::optional<Firing> PopDue(SteadyTime limit, bool skip_missed);
    [[nodiscard]] std::optional<SteadyTime> NextDue() const;
    [[nodiscard]] std::size_t ScheduledCount() const;
    // Drops every timer; their callbacks are destroyed outside the lock.
    void Clear();

    // Fires one timer: posted to its target, or inline.
    static void Fire(const Firing& firing);

private:
    using Key = std::pair<SteadyTime, std::uint64_t>;  // due time, then scheduling order
    struct Timer {
        std::shared_ptr<const std::function<void()>> callback;
        std::shared_ptr<SyncContext> target;
        Duration period{};
        std::optional<Key> key;
    };

    void ScheduleLocked(std::uint64_t id, Timer& timer, SteadyTime due);
    void UnscheduleLocked(Timer& timer);

    std::function<SteadyTime()> now_;
    std::function<void()> on_schedule_changed_;
    mutable std::mutex mutex_;
    std::unordered_map<std::uint64_t, Timer> timers_;
    std::map<Key, std::uint64_t> by_due_;
    std::uint64_t last_id_ = 0;
    std::uint64_t last_sequence_ = 0;
};

}  // namespace plat::detail
