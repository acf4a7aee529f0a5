#include "Common/Tasks/AsyncLock.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "Common/Logging/LoggingUtils.h"
#include "Common/Tasks/ThreadSpareAllocator.h"

namespace Brindlewave::Tasks {

using Logging::LoggingUtils;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

// Every line of the trace is at debug level: its text is worth building only when it is kept.
[[nodiscard]] bool Tracing() noexcept {
    return Logger::IsEnabled(level_enum::debug);
}

}  // namespace

// Shared by the lock's copies, its releasers and its pending operations.
struct AsyncLock::State {
    // Who holds the lock and whether anyone waits. A free lock is taken, and a lock nobody
    // waits for is freed, by one compare-and-swap; the mutex is only for the queue.
    enum Word : int { kFree, kHeld, kHeldWithWaiters };

    explicit State(std::string name) : _lockName(std::move(name)), _queue(_lockName) {}

    [[nodiscard]] bool TryTakeFree() noexcept {
        Word expected = kFree;
        return word.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                            std::memory_order_relaxed);
    }
    [[nodiscard]] bool TryFreeUnwaited() noexcept {
        Word expected = kHeld;
        return word.compare_exchange_strong(expected, kFree, std::memory_order_release,
                                            std::memory_order_relaxed);
    }

    // kHeldWithWaiters exactly while _queue is not empty; it changes only under the mutex,
    // so a releaser that finds it goes through the mutex and sees the queue as it is.
    std::atomic<Word> word{kFree};
    // Guards _queue, and the moves into and out of kHeldWithWaiters; never held while a
    // grant is delivered.
    std::mutex mutex;
    const std::string _lockName;
    AsyncWaitQueue<Grant> _queue;
};

AsyncLock::CallerName::CallerName(const UiCommon::Member& mtd, const std::source_location& file)
    : file_(file),
      member_(mtd.IsNamed() ? std::string(mtd.Resolve(file)) : std::string()),
      named_(mtd.IsNamed()) {}

std::string AsyncLock::CallerName::Text() const {
    std::string text = LoggingUtils::FileToTag(file_.file_name());
    text.append(".")
        .append(named_ ? std::string_view(member_) : UiCommon::Member().Resolve(file_))
        .append("()");
    return text;
}

AsyncLock::Releaser::Releaser(ReleaserKey, std::shared_ptr<State> lock, CallerName caller)
    : _asyncLock(std::move(lock)), _caller(std::move(caller)) {}

AsyncLock::Releaser::Releaser(ReleaserKey, std::shared_ptr<State> lock)
    : _asyncLock(std::move(lock)) {}

std::string AsyncLock::Releaser::HolderText() const {
    return _caller ? _asyncLock->_lockName + " by " + _caller->Text() : _holder;
}

AsyncLock::Releaser::~Releaser() {
    try {
        Dispose();
    } catch (...) {
        // Only the logger can throw; the lock has been released before it could.
    }
}

void AsyncLock::Releaser::Dispose() {
    if (_released.load(std::memory_order_acquire)) {
        return;
    }
    if (Tracing()) {
        DisposeTraced();
        return;
    }
    ReleaseLock(_asyncLock, this);
}

void AsyncLock::Releaser::DisposeTraced() {
    if (_released.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    // A logger that throws must not leave the lock held.
    try {
        Logger::Log(HolderText(), "Dispose");
    } catch (...) {
        ReleaseLock(_asyncLock, nullptr);
        throw;
    }
    ReleaseLock(_asyncLock, nullptr);
}

void AsyncLock::Releaser::SetContext(std::string context) {
    _caller.reset();
    _holder = std::move(context);
}

AsyncLock::AsyncLock(std::source_location creator) : AsyncLock(creator.file_name()) {}

AsyncLock::AsyncLock(std::string_view creatorFile)
    : _state(std::make_shared<State>(LoggingUtils::FileToTag(creatorFile))) {}

const std::string& AsyncLock::Name() const noexcept {
    return _state->_lockName;
}

AsyncLock::AwaitableDisposable<AsyncLock::Grant> AsyncLock::LockAsync(UiCommon::Member mtd,
                                                                      std::source_location file) {
    return RequestLockAsync(_state, CallerName(mtd, file));
}

AsyncLock::AwaitableDisposable<AsyncLock::Grant> AsyncLock::LockAsync(
    [[maybe_unused]] plat::CancellationToken token, UiCommon::Member mtd,
    std::source_location file) {
    return LockAsync(mtd, file);
}

AsyncLock::Grant AsyncLock::GrantAtOnce(const std::shared_ptr<State>& state, CallerName caller) {
    return std::allocate_shared<Releaser>(ThreadSpareAllocator<Releaser>(), ReleaserKey(), state,
                                          std::move(caller));
}

AsyncLock::AwaitableDisposable<AsyncLock::Grant> AsyncLock::RequestLockAsync(
    const std::shared_ptr<State>& state, CallerName caller) {
    if (Tracing()) {
        Logger::Log(state->_lockName + " by " + caller.Text(), "RequestLockAsync");
    }
    if (state->TryTakeFree()) {
        return AwaitableDisposable<Grant>::Granted(GrantAtOnce(state, std::move(caller)));
    }
    std::unique_lock lock(state->mutex);
    // Held when looked at, but the holder may have let go since: the queue is joined only
    // behind a lock that is still held, and marked so before the mutex goes.
    for (auto seen = state->word.load(std::memory_order_relaxed);;) {
        if (seen == State::kFree) {
            if (state->TryTakeFree()) {
                lock.unlock();
                return AwaitableDisposable<Grant>::Granted(GrantAtOnce(state, std::move(caller)));
            }
            seen = state->word.load(std::memory_order_relaxed);
        } else if (seen == State::kHeldWithWaiters ||
                   state->word.compare_exchange_weak(seen, State::kHeldWithWaiters,
                                                     std::memory_order_relaxed)) {
            break;
        }
    }
    // A waiter's name travels with it through the queue, which its grant learns on hand-over.
    try {
        return AwaitableDisposable<Grant>(state->_queue.Enqueue(caller.Text()));
    } catch (...) {
        if (state->_queue.Count() == 0) {
            state->word.store(State::kHeld, std::memory_order_relaxed);
        }
        throw;
    }
}

void AsyncLock::ReleaseLock(const std::shared_ptr<State>& state, Releaser* claiming) {
    if (claiming != nullptr && claiming->_released.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    if (!state->TryFreeUnwaited()) {
        HandOver(state);
        return;
    }
    if (Tracing()) {
        Logger::Log(state->_lockName + " released", "ReleaseLock");
    }
}

void AsyncLock::HandOver(const std::shared_ptr<State>& state) {
    std::optional<AsyncWaitQueue<Grant>::Outcomes> handOff;
    {
        std::lock_guard lock(state->mutex);
        if (state->_queue.Count() > 0) {
            // Ownership passes straight to the head waiter: the lock stays held, so a request
            // arriving meanwhile queues behind it.
            Grant next = std::allocate_shared<Releaser>(ThreadSpareAllocator<Releaser>(),
                                                        ReleaserKey(), state);
            try {
                handOff.emplace(state->_queue.Dequeue(next));
            } catch (...) {
                // Never handed out: it must not release when it goes.
                next->_released.store(true, std::memory_order_relaxed);
                throw;
            }
            if (state->_queue.Count() == 0) {
                state->word.store(State::kHeld, std::memory_order_relaxed);
            }
        } else {
            // The waiters were canceled after this release first looked.
            state->word.store(State::kFree, std::memory_order_release);
        }
    }
    if (handOff) {
        handOff->Deliver();
        return;
    }
    if (Tracing()) {
        Logger::Log(state->_lockName + " released", "ReleaseLock");
    }
}

void AsyncLock::CancelAll(plat::CancellationToken token) {
    Logger::Log(_state->_lockName, "CancelAll");
    std::optional<AsyncWaitQueue<Grant>::Outcomes> canceled;
    {
        std::lock_guard lock(_state->mutex);
        canceled.emplace(_state->_queue.CancelAll(std::move(token)));
        if (_state->word.load(std::memory_order_relaxed) == State::kHeldWithWaiters) {
            _state->word.store(State::kHeld, std::memory_order_relaxed);
        }
    }
    canceled->Deliver();
}

void AsyncLock::LogCancelledWait(const std::shared_ptr<State>& state, const CallerName& caller,
                                 const char* operation) {
    if (Tracing()) {
        Logger::Log("cancelled wait for " + state->_lockName + " by " + caller.Text(), operation);
    }
}

}  // namespace Brindlewave::Tasks
