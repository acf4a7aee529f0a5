/*
 * Lets one party ask others to stop, through a state that a source and its tokens share and that
 * registrations reach by weak pointer and id. Registering queues a callback in that state, or runs
 * it at once if cancellation has already happened. Canceling sets a one-way flag, then drains the
 * queue on the canceling thread with the mutex released around each callback. Timed and linked
 * cancellation end in the same call, made from a timer callback or from a callback registered on a
 * parent token.
 */
#include "plat/Cancellation.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "plat/Clock.h"
#include "plat/Exception.h"

namespace plat {
namespace detail {

class CancellationState {
public:
    [[nodiscard]] bool IsCanceled() const noexcept {
        return canceled_.load(std::memory_order_acquire);
    }

    // The flag is tested under the mutex that Cancel holds while setting it, so a callback is
    // either queued before the drain starts or run here, never lost or run twice.
    CancellationRegistration Register(std::shared_ptr<CancellationState> self,
                                      std::function<void()> callback) {
        std::unique_lock lock(mutex_);
        if (!IsCanceled()) {
            const std::uint64_t id = ++last_id_;
            callbacks_.emplace_back(id, std::move(callback));
            return CancellationRegistration(self, id);
        }
        // Unlocked first, so the callback may use this same state. What it throws goes straight to
        // the registering caller, not into an AggregateException.
        lock.unlock();
        callback();
        return {};
    }

    void Cancel() {
        std::vector<std::exception_ptr> failures;
        std::unique_ptr<ITimer> timer;  // a pending CancelAfter, dropped outside the lock
        std::unique_lock lock(mutex_);
        if (IsCanceled()) {
            return;
        }
        // Set before the first unlock: from here Register queues nothing more, so the list can
        // only shrink and the loop ends.
        canceled_.store(true, std::memory_order_release);
        timer = std::move(timer_);
        running_thread_ = std::this_thread::get_id();
        // Newest first, one at a time, so that a registration ended meanwhile is skipped.
        while (!callbacks_.empty()) {
            auto [id, callback] = std::move(callbacks_.back());
            callbacks_.pop_back();
            running_id_ = id;
            lock.unlock();
            try {
                callback();
            } catch (...) {
                failures.push_back(std::current_exception());
            }
            // Destroys the captures outside the lock and before waiters are notified, so they are
            // gone by the time a waiting Unregister returns.
            callback = nullptr;
            lock.lock();
            running_id_ = 0;
            callback_finished_.notify_all();
        }
        running_thread_ = {};
        lock.unlock();
        if (!failures.empty()) {
            // Thrown only after every callback has had its turn; one failure does not stop the
            // rest.
            throw AggregateException(std::move(failures));
        }
    }

    // Returns true when the callback was removed before it ran.
    bool Unregister(std::uint64_t id, bool wait_if_running) {
        std::function<void()> removed;  // destroyed outside the lock
        std::unique_lock lock(mutex_);
        for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
            if (it->first == id) {
                removed = std::move(it->second);
                callbacks_.erase(it);
                return true;
            }
        }
        // A callback that ends its own registration must not wait, as it would be waiting for
        // itself.
        if (wait_if_running && running_id_ == id &&
            running_thread_ != std::this_thread::get_id()) {
            // Ids are not reused, so a late wake-up is harmless: a waiter for id 2 may find
            // running_id_ already at 1, and still passes.
            callback_finished_.wait(lock, [&] { return running_id_ != id; });
        }
        return false;
    }

    void ScheduleCancel(std::unique_ptr<ITimer> timer) {
        // Declared before the lock, so the replaced or refused timer is destroyed after the mutex
        // is released.
        std::unique_ptr<ITimer> previous;
        std::lock_guard lock(mutex_);
        if (!IsCanceled()) {
            previous = std::exchange(timer_, std::move(timer));
        } else {
            previous = std::move(timer);
        }
    }

    // Registrations on the parents of a linked source; they go with the source.
    void AdoptLinks(std::vector<CancellationRegistration> links) {
        std::lock_guard lock(mutex_);
        links_ = std::move(links);
    }

private:
    std::mutex mutex_;
    std::condition_variable callback_finished_;
    // Written only under mutex_, but atomic so that IsCanceled can read it without locking.
    std::atomic<bool> canceled_{false};
    std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks_;
    std::uint64_t last_id_ = 0;
    // Zero while no callback runs; real ids start at 1.
    std::uint64_t running_id_ = 0;
    std::thread::id running_thread_;
    std::unique_ptr<ITimer> timer_;
    std::vector<CancellationRegistration> links_;
};

}  // namespace detail

// ---- CancellationRegistration --------------------------------------------------------------

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(
    CancellationRegistration&& other) noexcept {
    if (this != &other) {
        Dispose();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

// Blocks while the callback is running on another thread, so after it returns the callback is no
// longer in progress.
void CancellationRegistration::Dispose() noexcept {
    if (id_ == 0) {
        return;
    }
    if (auto state = state_.lock()) {
        (void)state->Unregister(id_, true);
    }
    state_.reset();
    id_ = 0;
}

// Does not wait: false can also mean that the callback is still running.
bool CancellationRegistration::Unregister() noexcept {
    if (id_ == 0) {
        return false;
    }
    bool removed = false;
    if (auto state = state_.lock()) {
        removed = state->Unregister(id_, false);
    }
    state_.reset();
    id_ = 0;
    return removed;
}

// ---- CancellationToken ---------------------------------------------------------------------

bool CancellationToken::IsCancellationRequested() const noexcept {
    return state_ != nullptr && state_->IsCanceled();
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) {
        throw OperationCanceledException();
    }
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
    // With no state or no callback, the result is an empty registration, on which Dispose and
    // Unregister do nothing.
    if (!state_ || !callback) {
        return {};
    }
    return state_->Register(state_, std::move(callback));
}

// ---- CancellationTokenSource ---------------------------------------------------------------

CancellationTokenSource::CancellationTokenSource()
    : state_(std::make_shared<detail::CancellationState>()) {}

bool CancellationTokenSource::IsCancellationRequested() const noexcept {
    return state_->IsCanceled();
}

void CancellationTokenSource::Cancel() { state_->Cancel(); }

void CancellationTokenSource::CancelAfter(std::chrono::nanoseconds delay,
                                          std::shared_ptr<IClock> clock) {
    if (state_->IsCanceled()) {
        return;
    }
    if (delay <= std::chrono::nanoseconds::zero()) {
        Cancel();
        return;
    }
    if (!clock) {
        clock = DefaultClock();
    }
    // The state owns the timer, so the callback holds the state weakly; a strong pointer would
    // form a cycle.
    auto timer = clock->CreateTimer(
        [weak = std::weak_ptr<detail::CancellationState>(state_)] {
            if (auto state = weak.lock()) {
                state->Cancel();
            }
        },
        delay);
    // Replaces the timer of an earlier CancelAfter, so the latest delay counts. If cancellation
    // came in meanwhile, the new timer is dropped.
    state_->ScheduleCancel(std::move(timer));
}

CancellationTokenSource CancellationTokenSource::CreateLinked(
    std::initializer_list<CancellationToken> tokens) {
    return CreateLinked(std::vector<CancellationToken>(tokens));
}

CancellationTokenSource CancellationTokenSource::CreateLinked(
    const std::vector<CancellationToken>& tokens) {
    CancellationTokenSource linked;
    std::vector<CancellationRegistration> links;
    for (const auto& token : tokens) {
        // A parent that is already canceled runs this inline, so the linked source is returned
        // already canceled.
        links.push_back(
            token.Register([weak = std::weak_ptr<detail::CancellationState>(linked.state_)] {
                if (auto state = weak.lock()) {
                    state->Cancel();
                }
            }));
    }
    linked.state_->AdoptLinks(std::move(links));
    return linked;
}

}  // namespace plat
