#include "Common/Tasks/AsyncLock.h"

#include <mutex>

#include "Common/Logging/LoggingUtils.h"

namespace Brindlewave::Tasks {

using Logging::LoggingUtils;
using UiCommon::Logger;

// Shared by the lock's copies, its releasers and its pending operations.
struct AsyncLock::State {
    explicit State(std::string name) : _lockName(std::move(name)), _queue(_lockName) {}

    // Guards _taken and _queue; never held while a grant is delivered.
    std::mutex mutex;
    bool _taken = false;
    const std::string _lockName;
    AsyncWaitQueue<Grant> _queue;
};

AsyncLock::Releaser::Releaser(std::shared_ptr<State> lock, std::string holder)
    : _asyncLock(std::move(lock)), _holder(std::move(holder)) {}

AsyncLock::Releaser::~Releaser() {
    try {
        Dispose();
    } catch (...) {
        // Only the logger can throw; the lock has been released before it could.
    }
}

void AsyncLock::Releaser::Dispose() {
    if (_released.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    // Released before logging: a logger that throws must not leave the lock held.
    const std::string holder = std::move(_holder);
    try {
        Logger::Log(holder, "Dispose");
    } catch (...) {
        ReleaseLock(_asyncLock);
        throw;
    }
    ReleaseLock(_asyncLock);
}

void AsyncLock::Releaser::SetContext(std::string context) {
    _holder = std::move(context);
}

AsyncLock::AsyncLock(std::source_location creator) : AsyncLock(creator.file_name()) {}

AsyncLock::AsyncLock(std::string_view creatorFile)
    : _state(std::make_shared<State>(LoggingUtils::FileToTag(creatorFile))) {}

const std::string& AsyncLock::Name() const noexcept {
    return _state->_lockName;
}

std::string AsyncLock::CallerText(const UiCommon::Member& mtd, const std::source_location& file) {
    std::string text = LoggingUtils::FileToTag(file.file_name());
    text.append(".").append(mtd.Resolve(file)).append("()");
    return text;
}

AsyncLock::AwaitableDisposable<AsyncLock::Grant> AsyncLock::LockAsync(UiCommon::Member mtd,
                                                                      std::source_location file) {
    return AwaitableDisposable<Grant>(RequestLockAsync(_state, CallerText(mtd, file)));
}

AsyncLock::AwaitableDisposable<AsyncLock::Grant> AsyncLock::LockAsync(
    [[maybe_unused]] plat::CancellationToken token, UiCommon::Member mtd,
    std::source_location file) {
    return LockAsync(mtd, file);
}

plat::Task<AsyncLock::Grant> AsyncLock::RequestLockAsync(const std::shared_ptr<State>& state,
                                                         std::string callerText) {
    std::string holder = state->_lockName + " by " + callerText;
    Logger::Log(holder, "RequestLockAsync");
    std::lock_guard lock(state->mutex);
    if (!state->_taken) {
        state->_taken = true;
        return plat::FromResult(Grant(new Releaser(state, std::move(holder))));
    }
    return state->_queue.Enqueue(std::move(callerText));
}

void AsyncLock::ReleaseLock(const std::shared_ptr<State>& state) {
    std::optional<AsyncWaitQueue<Grant>::Outcomes> handOff;
    {
        std::lock_guard lock(state->mutex);
        if (state->_queue.Count() > 0) {
            // Ownership passes straight to the head waiter: _taken stays true, so a request
            // arriving meanwhile queues behind it.
            Grant next(new Releaser(state, {}));
            try {
                handOff.emplace(state->_queue.Dequeue(next));
            } catch (...) {
                // Never handed out: it must not release (under this mutex) when it goes.
                next->_released = true;
                throw;
            }
        } else {
            state->_taken = false;
        }
    }
    if (handOff) {
        handOff->Deliver();
        return;
    }
    Logger::Log(state->_lockName + " released", "ReleaseLock");
}

void AsyncLock::CancelAll(plat::CancellationToken token) {
    Logger::Log(_state->_lockName, "CancelAll");
    std::optional<AsyncWaitQueue<Grant>::Outcomes> canceled;
    {
        std::lock_guard lock(_state->mutex);
        canceled.emplace(_state->_queue.CancelAll(std::move(token)));
    }
    canceled->Deliver();
}

void AsyncLock::LogCancelledWait(const std::shared_ptr<State>& state, const std::string& callerText,
                                 const char* operation) {
    Logger::Log("cancelled wait for " + state->_lockName + " by " + callerText, operation);
}

}  // namespace Brindlewave::Tasks
