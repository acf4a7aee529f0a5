/*
 * Seals and opens blobs on the calling thread and lets a test decide when and how each operation
 * ends. Both operations count the call and take any injected failure under the mutex, then hand
 * their work to Complete. That runs it at once and either finishes the task or queues the outcome
 * until ReleaseCompletions. The mutex guards the mutable state and is never held while the work
 * runs or a task is completed.
 */
#include "plat/security/InMemoryDataProtection.h"

#include <utility>

#include "ProtectedBlob.h"
#include "plat/Exception.h"
#include "plat/security/ThreadCryptoState.h"

namespace plat::security {

InMemoryDataProtection::InMemoryDataProtection() : key_(SecretKey::Generate()) {}

Task<Bytes> InMemoryDataProtection::ProtectAsync(std::string descriptor, Bytes data) {
    std::optional<std::int32_t> injected;
    {
        std::lock_guard lock(mutex_);
        ++protectCalls_;
        // Taking the code out clears it, so exactly one call fails.
        injected = std::exchange(failNextProtect_, std::nullopt);
    }
    // Capturing by reference works because Complete runs the work before it returns.
    return Complete(injected, [&] { return ProtectedBlob::Seal(key_, descriptor, data); });
}

Task<Bytes> InMemoryDataProtection::UnprotectAsync(Bytes blob) {
    std::optional<std::int32_t> injected;
    {
        std::lock_guard lock(mutex_);
        ++unprotectCalls_;
        injected = std::exchange(failNextUnprotect_, std::nullopt);
    }
    return Complete(injected, [&] { return ProtectedBlob::Open(key_, blob); });
}

// Failures, injected or real, are caught and delivered through the task, not thrown at the caller.
// An injected one skips the work.
Task<Bytes> InMemoryDataProtection::Complete(std::optional<std::int32_t> injected,
                                             const Work& work) {
    Held outcome{TaskCompletionSource<Bytes>(TaskCreationOptions::RunContinuationsAsynchronously),
                 {},
                 nullptr};
    try {
        if (injected) {
            throw PlatformException(*injected, "Injected data-protection failure.");
        }
        const ThreadCryptoStateScope crypto_state;
        outcome.result = work();
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    // Must come before the outcome is moved into the queue.
    auto task = outcome.completion.GetTask();
    std::vector<TaskCompletionSource<void>> reached;
    {
        std::unique_lock lock(mutex_);
        if (holding_) {
            held_.push_back(std::move(outcome));
            // Waiters whose count is now reached are taken out under the lock and completed after
            // it. With WhenHeld(2), the first held operation leaves the waiter in place and the
            // second completes it.
            std::erase_if(heldWaiters_, [&](HeldWaiter& waiter) {
                if (held_.size() >= waiter.count) {
                    reached.push_back(waiter.completion);
                    return true;
                }
                return false;
            });
            lock.unlock();
            for (auto& completion : reached) {
                completion.SetResult();
            }
            return task;
        }
    }
    if (outcome.failure) {
        outcome.completion.SetException(outcome.failure);
    } else {
        outcome.completion.SetResult(std::move(outcome.result));
    }
    return task;
}

// A second call before the next protect replaces the code; failures do not queue up.
void InMemoryDataProtection::FailNextProtect(std::int32_t hresult) {
    std::lock_guard lock(mutex_);
    failNextProtect_ = hresult;
}

void InMemoryDataProtection::FailNextUnprotect(std::int32_t hresult) {
    std::lock_guard lock(mutex_);
    failNextUnprotect_ = hresult;
}

void InMemoryDataProtection::HoldCompletions() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

// Swapping the queue out lets the tasks complete without the lock. Waiters whose count was not
// reached stay registered for a later hold.
void InMemoryDataProtection::ReleaseCompletions() {
    std::deque<Held> released;
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
        released.swap(held_);
    }
    for (auto& held : released) {
        if (held.failure) {
            held.completion.SetException(held.failure);
        } else {
            held.completion.SetResult(std::move(held.result));
        }
    }
}

// Counts the operations held at this moment, not those already released; a count of 0 completes at
// once.
Task<void> InMemoryDataProtection::WhenHeld(std::size_t count) {
    std::lock_guard lock(mutex_);
    if (held_.size() >= count) {
        return CompletedTask();
    }
    HeldWaiter waiter{
        count, TaskCompletionSource<void>(TaskCreationOptions::RunContinuationsAsynchronously)};
    auto task = waiter.completion.GetTask();
    heldWaiters_.push_back(std::move(waiter));
    return task;
}

std::size_t InMemoryDataProtection::ProtectCalls() const {
    std::lock_guard lock(mutex_);
    return protectCalls_;
}

std::size_t InMemoryDataProtection::UnprotectCalls() const {
    std::lock_guard lock(mutex_);
    return unprotectCalls_;
}

}  // namespace plat::security
