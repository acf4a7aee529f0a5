/*
 * Runs timers from a map sorted by due time and id, under one mutex. In steady time a thread of
 * the clock's own sleeps until the first timer is due; in manual time Advance takes over that
 * part. Either way due work is posted to the core's thread, not run here, so it can itself
 * schedule or cancel timers.
 */
#include "CoreClock.h"

#include <vector>

#include "CoreThread.h"
#include "corepwa/testing.h"

namespace plat::corepwa {

CoreClock& CoreClock::Instance() {
    static CoreClock clock;
    return clock;
}

// The core's thread exists before the clock, so it outlives the clock at exit.
CoreClock::CoreClock() {
    PostToCoreThread([] {});
    thread_ = std::thread([this] { Run(); });
}

CoreClock::~CoreClock() {
    {
        // Set under the mutex so that Run cannot miss it between testing the flag and starting to
        // wait. Timers still waiting are dropped without running.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

CoreClock::Clock::time_point CoreClock::NowLocked() const {
    return manual_ ? manualNow_ : Clock::now();
}

CoreClock::Clock::time_point CoreClock::Now() const {
    std::lock_guard lock(mutex_);
    return NowLocked();
}

std::uint64_t CoreClock::Schedule(Clock::duration after, std::function<void()> work) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = ++nextId_;
        // The id breaks ties: two timers due at the same instant with ids 4 and 5 fire in that
        // order.
        timers_.emplace(Key{NowLocked() + after, id}, std::move(work));
    }
    // The new timer may be due before the one Run is sleeping for, so Run has to work out its wait
    // again.
    changed_.notify_all();
    return id;
}

// Searches by id because the map is sorted by time. False also covers work already posted to the
// core's thread, even if it has not run yet.
bool CoreClock::Cancel(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->first.second == id) {
            timers_.erase(it);
            return true;
        }
    }
    return false;
}

void CoreClock::UseManual(bool manual) {
    {
        std::lock_guard lock(mutex_);
        // Asking for manual time twice keeps the time already advanced.
        if (manual && !manual_) {
            manualNow_ = Clock::now();
        }
        manual_ = manual;
    }
    changed_.notify_all();
}

void CoreClock::Advance(Clock::duration by) {
    std::lock_guard lock(mutex_);
    if (!manual_) {
        return;
    }
    manualNow_ += by;
    PostDueLocked();
}

void CoreClock::PostDueLocked() {
    const auto now = NowLocked();
    // After one step of 100 ms, timers due at 30 and 70 are both posted here, the earlier first.
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
        PostToCoreThread(std::move(timers_.begin()->second));
        timers_.erase(timers_.begin());
    }
}

// Fires steady-time timers; in manual time only Advance does.
void CoreClock::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!manual_) {
            PostDueLocked();
        }
        if (manual_ || timers_.empty()) {
            changed_.wait(lock);
        } else {
            changed_.wait_until(lock, timers_.begin()->first.first);
        }
    }
}

}  // namespace plat::corepwa

namespace plat::corepwa::testing {

void UseManualCoreClock(bool manual) {
    CoreClock::Instance().UseManual(manual);
}

void AdvanceCoreClock(std::chrono::milliseconds by) {
    CoreClock::Instance().Advance(by);
}

std::uint64_t ScheduleOnCoreClock(std::chrono::milliseconds after, std::function<void()> work) {
    return CoreClock::Instance().Schedule(after, std::move(work));
}

bool CancelCoreTimer(std::uint64_t id) {
    return CoreClock::Instance().Cancel(id);
}

}  // namespace plat::corepwa::testing
