#pragma once

// The core's time, on which its timers (retries, idle time-outs) run: steady time by
// default, manual once a test asks, moved only by AdvanceCoreClock. A timer's work runs on
// the core's thread when due, timers in due order and those due together in the order they
// were scheduled.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace plat::corepwa {

class CoreClock {
public:
    using Clock = std::chrono::steady_clock;

    static CoreClock& Instance();

    CoreClock();
    CoreClock(const CoreClock&) = delete;
    CoreClock& operator=(const CoreClock&) = delete;
    ~CoreClock();

    [[nodiscard]] Clock::time_point Now() const;
    // A timer running `work` once `after` has passed; its id for Cancel.
    std::uint64_t Schedule(Clock::duration after, std::function<void()> work);
    // Whether the timer was still waiting (it will not run).
    bool Cancel(std::uint64_t id);

    // Manual time starts at the current steady time; leaving it goes back to steady time.
    void UseManual(bool manual);
    // Manual time only: moves it by `by` and hands the timers due to the core's thread.
    void Advance(Clock::duration by);

private:
    using Key = std::pair<Clock::time_point, std::uint64_t>;

    [[nodiscard]] Clock::time_point NowLocked() const;
    void PostDueLocked();
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Key, std::function<void()>> timers_;
    std::uint64_t nextId_ = 0;
    bool manual_ = false;
    Clock::time_point manualNow_{};
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace plat::corepwa
