#pragma once

// Every delay, timeout and timer of the system goes through an IClock, so that tests can
// drive time with ManualClock::Advance instead of sleeping.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "plat/Cancellation.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"

namespace plat {

using Duration = std::chrono::nanoseconds;
using SteadyTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

// A one-shot or periodic timer. Destroying it stops it.
class ITimer {
public:
    virtual ~ITimer() = default;
    // Reschedules: first firing after `due`, then every `period` (zero: once).
    virtual void Change(Duration due, Duration period) = 0;
    // No firing starts after Stop() returns; one already running may still finish.
    virtual void Stop() = 0;
};

class IClock {
public:
    virtual ~IClock() = default;

    [[nodiscard]] virtual SteadyTime Now() const = 0;
    [[nodiscard]] virtual WallTime WallNow() const = 0;

    // Calls `callback` after `due` and then every `period` (zero: once). The callback runs
    // posted to `target` when one is given, else inline on the clock's own thread (or, for
    // ManualClock, inside Advance). Timers hold the clock weakly: a timer outliving its
    // clock never fires.
    [[nodiscard]] std::unique_ptr<ITimer> CreateTimer(
        std::function<void()> callback, Duration due, Duration period = Duration::zero(),
        std::shared_ptr<SyncContext> target = nullptr) {
        return DoCreateTimer(std::move(callback), due, period, std::move(target));
    }

    // A task that completes after `delay`, or ends Canceled when `token` is canceled first.
    // A zero or negative delay completes at once.
    [[nodiscard]] Task<void> Delay(Duration delay,
                                   CancellationToken token = CancellationToken::None());

protected:
    [[nodiscard]] virtual std::unique_ptr<ITimer> DoCreateTimer(
        std::function<void()> callback, Duration due, Duration period,
        std::shared_ptr<SyncContext> target) = 0;
};

// The process's clock: a SteadyClock unless a test installed another.
[[nodiscard]] std::shared_ptr<IClock> DefaultClock();
// Replaces the process's clock and returns the previous one.
std::shared_ptr<IClock> SetDefaultClock(std::shared_ptr<IClock> clock);

// Installs a clock as the default for a scope (tests).
class ScopedDefaultClock {
public:
    explicit ScopedDefaultClock(std::shared_ptr<IClock> clock)
        : previous_(SetDefaultClock(std::move(clock))) {}
    ~ScopedDefaultClock() { SetDefaultClock(std::move(previous_)); }
    ScopedDefaultClock(const ScopedDefaultClock&) = delete;
    ScopedDefaultClock& operator=(const ScopedDefaultClock&) = delete;

private:
    std::shared_ptr<IClock> previous_;
};

// Delay on the process's default clock.
[[nodiscard]] Task<void> Delay(Duration delay, CancellationToken token = CancellationToken::None());

namespace detail {
class TimerQueue;
}

// Real time, with one timer thread per clock.
class SteadyClock final : public IClock {
public:
    SteadyClock();
    ~SteadyClock() override;

    [[nodiscard]] SteadyTime Now() const override;
    [[nodiscard]] WallTime WallNow() const override;

protected:
    [[nodiscard]] std::unique_ptr<ITimer> DoCreateTimer(std::function<void()> callback,
                                                        Duration due, Duration period,
                                                        std::shared_ptr<SyncContext> target) override;

private:
    class Worker;
    class WorkerLink;
    std::shared_ptr<WorkerLink> link_;
    std::shared_ptr<detail::TimerQueue> queue_;
    std::unique_ptr<Worker> worker_;
};

// Time that moves only when a test advances it.
// Destroying the clock drops its pending timers (their delays end Canceled).
class ManualClock final : public IClock {
public:
    explicit ManualClock(WallTime wall_start = WallTime{});
    ~ManualClock() override;

    [[nodiscard]] SteadyTime Now() const override;
    [[nodiscard]] WallTime WallNow() const override;

    // Moves time forward by `step`, firing every timer that falls due on the way in due
    // order (ties in creation order), including timers created or rescheduled by the
    // callbacks it fires, each at its own due time. Not reentrant: a callback that calls
    // Advance throws plat::InvalidOperationException.
    void Advance(Duration step);
    // Number of timers scheduled to fire.
    [[nodiscard]] std::size_t PendingTimers() const;

protected:
    [[nodiscard]] std::unique_ptr<ITimer> DoCreateTimer(std::function<void()> callback,
                                                        Duration due, Duration period,
                                                        std::shared_ptr<SyncContext> target) override;

private:
    WallTime wall_start_;
    std::shared_ptr<std::atomic<SteadyTime::rep>> time_;
    std::shared_ptr<detail::TimerQueue> queue_;
    std::atomic<bool> advancing_{false};
};

}  // namespace plat
