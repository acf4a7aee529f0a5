#include "plat/Clock.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "TimerQueue.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/TaskCompletionSource.h"

namespace plat {

// ---- Delay ---------------------------------------------------------------------------------

namespace {

// Lives while its timer is pending (the timer's callback owns it) and lets go of the timer
// and the token registration on whichever of the two ends it first.
struct DelayOperation {
    TaskCompletionSource<void> completion;
    std::mutex mutex;
    bool finished = false;
    std::unique_ptr<ITimer> timer;
    CancellationRegistration registration;

    void Finish(bool canceled) {
        std::unique_ptr<ITimer> timer_to_drop;
        CancellationRegistration registration_to_drop;
        {
            std::lock_guard lock(mutex);
            finished = true;
            timer_to_drop = std::move(timer);
            registration_to_drop = std::move(registration);
        }
        if (canceled) {
            (void)completion.TrySetCanceled();
        } else {
            (void)completion.TrySetResult();
        }
    }
};

}  // namespace

Task<void> IClock::Delay(Duration delay, CancellationToken token) {
    if (token.IsCancellationRequested()) {
        return FromCanceled();
    }
    if (delay <= Duration::zero()) {
        return CompletedTask();
    }
    auto operation = std::make_shared<DelayOperation>();
    auto task = operation->completion.GetTask();
    // A timer that fired before it was stored here is dropped at the end of this scope.
    auto timer = CreateTimer([operation] { operation->Finish(false); }, delay);
    {
        std::lock_guard lock(operation->mutex);
        if (!operation->finished) {
            operation->timer = std::move(timer);
        }
    }
    // Registered last: a token canceled meanwhile calls back inline, after the timer exists.
    // The callback holds the operation weakly: once the delay has finished, nothing of it
    // waits in the token.
    auto registration = token.Register([weak = std::weak_ptr<DelayOperation>(operation)] {
        if (auto alive = weak.lock()) {
            alive->Finish(true);
        }
    });
    {
        std::lock_guard lock(operation->mutex);
        if (!operation->finished) {
            operation->registration = std::move(registration);
        }
    }
    return task;
}

// ---- default clock -------------------------------------------------------------------------

namespace {
// Never destroyed, like the default thread pool: detached delays and timers may still reach
// the clock from other threads, or from exit handlers, while the process runs its static
// destructors. Its timer thread ends with the process.
AtomicSharedPtr<IClock>& DefaultClockSlot() {
    static auto& slot = *new AtomicSharedPtr<IClock>{std::make_shared<SteadyClock>()};
    return slot;
}
}  // namespace

std::shared_ptr<IClock> DefaultClock() { return DefaultClockSlot().load(); }

std::shared_ptr<IClock> SetDefaultClock(std::shared_ptr<IClock> clock) {
    if (!clock) {
        clock = std::make_shared<SteadyClock>();
    }
    return DefaultClockSlot().exchange(std::move(clock));
}

Task<void> Delay(Duration delay, CancellationToken token) {
    return DefaultClock()->Delay(delay, std::move(token));
}

// ---- SteadyClock ---------------------------------------------------------------------------

class SteadyClock::Worker {
public:
    explicit Worker(std::shared_ptr<detail::TimerQueue> queue)
        : queue_(std::move(queue)), thread_([this] { Run(); }) {}
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();  // the clock died inside one of its own callbacks
        } else {
            thread_.join();
        }
    }

    void Wake() {
        {
            std::lock_guard lock(mutex_);
            changed_ = true;
        }
        wake_.notify_all();
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            changed_ = false;
            const auto next = queue_->NextDue();
            if (!next) {
                wake_.wait(lock, [this] { return stopping_ || changed_; });
                continue;
            }
            if (*next > std::chrono::steady_clock::now()) {
                wake_.wait_until(lock, *next, [this] { return stopping_ || changed_; });
                continue;
            }
            lock.unlock();
            while (auto firing = queue_->PopDue(std::chrono::steady_clock::now(), true)) {
                detail::TimerQueue::Fire(*firing);
            }
            lock.lock();
        }
    }

    std::shared_ptr<detail::TimerQueue> queue_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool changed_ = false;
    std::thread thread_;
};

// The queue exists before the worker that waits on it, so the queue's wake-up call goes
// through this link, which the clock binds to the worker once both exist and cuts before
// the worker goes.
class SteadyClock::WorkerLink {
public:
    void Bind(Worker* worker) {
        std::lock_guard lock(mutex_);
        worker_ = worker;
    }
    void Wake() {
        std::lock_guard lock(mutex_);
        if (worker_ != nullptr) {
            worker_->Wake();
        }
    }

private:
    std::mutex mutex_;
    Worker* worker_ = nullptr;
};

SteadyClock::SteadyClock() : link_(std::make_shared<WorkerLink>()) {
    queue_ = std::make_shared<detail::TimerQueue>(
        [] { return std::chrono::steady_clock::now(); }, [link = link_] { link->Wake(); });
    worker_ = std::make_unique<Worker>(queue_);
    link_->Bind(worker_.get());
}

SteadyClock::~SteadyClock() {
    link_->Bind(nullptr);
    worker_.reset();
    queue_->Clear();
}

SteadyTime SteadyClock::Now() const { return std::chrono::steady_clock::now(); }
WallTime SteadyClock::WallNow() const { return std::chrono::system_clock::now(); }

std::unique_ptr<ITimer> SteadyClock::DoCreateTimer(std::function<void()> callback, Duration due,
                                                 Duration period,
                                                 std::shared_ptr<SyncContext> target) {
    return queue_->Create(std::move(callback), due, period, std::move(target));
}

// ---- ManualClock ---------------------------------------------------------------------------

ManualClock::ManualClock(WallTime wall_start)
    : wall_start_(wall_start), time_(std::make_shared<std::atomic<SteadyTime::rep>>(0)) {
    queue_ = std::make_shared<detail::TimerQueue>(
        [time = time_] { return SteadyTime(SteadyTime::duration(time->load())); }, nullptr);
}

ManualClock::~ManualClock() { queue_->Clear(); }

SteadyTime ManualClock::Now() const { return SteadyTime(SteadyTime::duration(time_->load())); }

WallTime ManualClock::WallNow() const {
    return wall_start_ +
           std::chrono::duration_cast<WallTime::duration>(Now().time_since_epoch());
}

std::unique_ptr<ITimer> ManualClock::DoCreateTimer(std::function<void()> callback, Duration due,
                                                 Duration period,
                                                 std::shared_ptr<SyncContext> target) {
    return queue_->Create(std::move(callback), due, period, std::move(target));
}

void ManualClock::Advance(Duration step) {
    if (advancing_.exchange(true)) {
        throw InvalidOperationException("ManualClock::Advance is not reentrant.");
    }
    struct Reset {
        std::atomic<bool>& flag;
        ~Reset() { flag = false; }
    } reset{advancing_};

    const SteadyTime target = Now() + step;
    while (auto firing = queue_->PopDue(target, false)) {
        if (firing->due > Now()) {
            time_->store(firing->due.time_since_epoch().count());
        }
        detail::TimerQueue::Fire(*firing);
    }
    if (target > Now()) {
        time_->store(target.time_since_epoch().count());
    }
}

std::size_t ManualClock::PendingTimers() const { return queue_->ScheduledCount(); }

}  // namespace plat
