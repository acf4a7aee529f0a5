/*
 * Counts free slots and hands them to callers as tasks, without blocking a thread while they wait.
 * A wait either takes a slot at once or joins a queue, which it leaves through Release, a
 * time-out, a cancellation or Dispose. Whoever removes a waiter from the queue under _mutex is the
 * one that completes it, so competing endings cannot both win. Timers and registrations are
 * dropped and tasks completed after the lock is released, because either may run other code.
 */
#include "BleClient/Gatt/AsyncSemaphore.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "plat/Clock.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

namespace {
constexpr const char* OBJECT_NAME = "SemaphoreSlim";
}

// One queued wait. The queue owns it, while the timer and cancellation callbacks hold weak
// references, so a waiter and its own timer do not keep each other alive.
struct AsyncSemaphore::Waiter {
    // Moves the time-out and the registration out; called under the semaphore's lock.
    [[nodiscard]] std::pair<std::unique_ptr<plat::ITimer>,
                            std::optional<plat::CancellationRegistration>>
    Detach() {
        return {std::move(timer), std::move(registration)};
    }

    plat::TaskCompletionSource<bool> completion;
    // Released outside the semaphore's lock: ending a registration may wait for its callback.
    std::unique_ptr<plat::ITimer> timer;
    std::optional<plat::CancellationRegistration> registration;
};

// Accepts a maximum of at least 1 and a starting count from 0 up to that maximum: (0, 1) passes,
// (2, 1) throws. The object is built inside a shared_ptr because WaitAsync needs weak_from_this.
std::shared_ptr<AsyncSemaphore> AsyncSemaphore::Create(std::int32_t initialCount,
                                                       std::int32_t maximumCount) {
    if (initialCount < 0 || maximumCount <= 0 || initialCount > maximumCount) {
        throw plat::ArgumentOutOfRangeException("initialCount");
    }
    return std::make_shared<AsyncSemaphore>(Passkey{}, initialCount, maximumCount);
}

AsyncSemaphore::AsyncSemaphore(Passkey, std::int32_t initialCount, std::int32_t maximumCount)
    : _count(initialCount), _maximum(maximumCount) {}

AsyncSemaphore::~AsyncSemaphore() = default;

// The task yields true for a slot and false for a time-out. This is a plain function, not a
// coroutine, so a bad time-out, a disposed semaphore or an already cancelled token throws from the
// call itself and not through the task.
plat::Task<bool> AsyncSemaphore::WaitAsync(std::int32_t millisecondsTimeout,
                                           plat::CancellationToken token) {
    if (millisecondsTimeout < INFINITE_TIMEOUT) {
        throw plat::ArgumentOutOfRangeException("millisecondsTimeout");
    }
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(_mutex);
        if (_disposed) {
            throw plat::ObjectDisposedException(OBJECT_NAME);
        }
        // Checked before the count, so a cancelled caller does not use up a slot.
        token.ThrowIfCancellationRequested();
        if (_count > 0) {
            --_count;
            return plat::FromResult(true);
        }
        if (millisecondsTimeout == 0) {
            return plat::FromResult(false);
        }
        // Reached with _count at 0. Release keeps handing out slots until the count or the queue
        // is empty, so a newcomer cannot overtake a queued waiter.
        _waiters.push_back(waiter);
    }
    std::weak_ptr<AsyncSemaphore> weak = weak_from_this();
    std::weak_ptr<Waiter> weakWaiter = waiter;
    auto end = [weak, weakWaiter](Outcome outcome) {
        const auto self = weak.lock();
        const auto target = weakWaiter.lock();
        if (self && target) {
            self->End(target, outcome);
        }
    };
    auto task = waiter->completion.GetTask();
    if (millisecondsTimeout != INFINITE_TIMEOUT) {
        // The waiter is already queued and may be served before this timer is stored. A late
        // callback then finds it gone from the queue, and End does nothing.
        auto timer = plat::DefaultClock()->CreateTimer(
            [end] { end(Outcome::TimedOut); }, std::chrono::milliseconds(millisecondsTimeout));
        std::lock_guard lock(_mutex);
        waiter->timer = std::move(timer);
    }
    if (token.CanBeCanceled()) {
        // Registered outside _mutex, since a callback that ran at once would enter End, which
        // takes the same lock.
        auto registration = token.Register([end] { end(Outcome::Cancelled); });
        std::lock_guard lock(_mutex);
        waiter->registration.emplace(std::move(registration));
    }
    return task;
}

// Ends a wait without a slot. A waiter no longer in the queue was already served, ended or
// disposed, so the call returns without touching its task.
void AsyncSemaphore::End(const std::shared_ptr<Waiter>& waiter, Outcome outcome) {
    std::unique_ptr<plat::ITimer> timer;
    std::optional<plat::CancellationRegistration> registration;
    {
        std::lock_guard lock(_mutex);
        const auto found = std::find(_waiters.begin(), _waiters.end(), waiter);
        if (found == _waiters.end()) {
            return;
        }
        _waiters.erase(found);
        std::tie(timer, registration) = waiter->Detach();
    }
    if (outcome == Outcome::TimedOut) {
        (void)waiter->completion.TrySetResult(false);
    } else {
        (void)waiter->completion.TrySetCanceled();
    }
}

// Gives back slots and passes them to waiters in arrival order. With _count 0 and two waiters,
// Release(3) serves both and leaves _count at 1.
void AsyncSemaphore::Release(std::int32_t count) {
    std::vector<std::shared_ptr<Waiter>> served;
    std::vector<decltype(std::declval<Waiter&>().Detach())> detached;
    {
        std::lock_guard lock(_mutex);
        if (_disposed) {
            throw plat::ObjectDisposedException(OBJECT_NAME);
        }
        if (count < 1) {
            throw plat::ArgumentOutOfRangeException("releaseCount");
        }
        // Written as a subtraction so that a large count cannot overflow. With a maximum of 5 and
        // _count 3, releasing 3 exceeds the 2 left and throws, leaving the count unchanged.
        if (count > _maximum - _count) {
            throw plat::InvalidOperationException("Adding the specified count to the semaphore "
                                                  "would cause it to exceed its maximum count.");
        }
        _count += count;
        while (_count > 0 && !_waiters.empty()) {
            --_count;
            served.push_back(std::move(_waiters.front()));
            _waiters.pop_front();
            detached.push_back(served.back()->Detach());
        }
    }
    // Ends the timers and registrations before the tasks complete, and outside the lock.
    detached.clear();
    for (const auto& waiter : served) {
        (void)waiter->completion.TrySetResult(true);
    }
}

std::int32_t AsyncSemaphore::CurrentCount() const {
    std::lock_guard lock(_mutex);
    return _count;
}

// Fails the queued waits with ObjectDisposedException. A repeated call returns early, and later
// WaitAsync and Release calls throw.
void AsyncSemaphore::Dispose() {
    std::deque<std::shared_ptr<Waiter>> ended;
    std::vector<decltype(std::declval<Waiter&>().Detach())> detached;
    {
        std::lock_guard lock(_mutex);
        if (_disposed) {
            return;
        }
        _disposed = true;
        // Emptying the queue under the lock means a time-out or cancellation arriving now finds
        // nothing to end.
        ended.swap(_waiters);
        for (const auto& waiter : ended) {
            detached.push_back(waiter->Detach());
        }
    }
    detached.clear();
    for (const auto& waiter : ended) {
        (void)waiter->completion.TrySetException(
            std::make_exception_ptr(plat::ObjectDisposedException(OBJECT_NAME)));
    }
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
