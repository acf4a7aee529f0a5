#include "Common/Tasks/AsyncLock.h"

#include <mutex>

#include "Common/Logging/LoggingUtils.h"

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
    explicit State(std::string name) : _lockName(std::move(name)), _queue(_lockName) {}

    // Guards _taken and _queue; never held while a grant is delivered.
    std::mutex mutex;
    bool _taken = false;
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
    // Nothing to write first: one pass under the lock's mutex claims the release and makes it.
    ReleaseLock(_asyncLock, this);
}

void AsyncLock::Releaser::DisposeTraced() {
    {
        std::lock_guard lock(_asyncLock->mutex);
        if (_released.load(std::memory_order_relaxed)) {
            return;
        }
        _released.store(true, std::memory_order_release);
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
    return AwaitableDisposable<Grant>(RequestLockAsync(_state, CallerName(mtd, file)));
}

AsyncLock::AwaitableDisposable<AsyncLock::Grant> AsyncLock::LockAsync(
    [[maybe_unused]] plat::CancellationToken token, UiCommon::Member mtd,
    std::source_location file) {
    return LockAsync(mtd, file);
}

plat::Task<AsyncLock::Grant> AsyncLock::RequestLockAsync(const std::shared_ptr<State>& state,
                                                         const CallerName& caller) {
    if (Tracing()) {
        Logger::Log(state->_lockName + " by " + caller.Text(), "RequestLockAsync");
    }
    std::unique_lock lock(state->mutex);
    if (!state->_taken) {
        state->_taken = true;
        lock.unlock();
        return plat::FromResult(std::make_shared<Releaser>(ReleaserKey(), state, caller));
    }
    // A waiter's name travels with it through the queue, which its grant learns on hand-over.
    return state->_queue.Enqueue(caller.Text());
}

void AsyncLock::ReleaseLock(const std::shared_ptr<State>& state, Releaser* claiming) {
    std::optional<AsyncWaitQueue<Grant>::Outcomes> handOff;
    {
        std::lock_guard lock(state->mutex);
        if (claiming != nullptr) {
            if (claiming->_released.load(std::memory_order_relaxed)) {
                return;
            }
            claiming->_released.store(true, std::memory_order_release);
        }
        if (state->_queue.Count() > 0) {
            // Ownership passes straight to the head waiter: _taken stays true, so a request
            // arriving meanwhile queues behind it.
            Grant next = std::make_shared<Releaser>(ReleaserKey(), state);
            try {
                handOff.emplace(state->_queue.Dequeue(next));
            } catch (...) {
                // Never handed out: it must not release (under this mutex) when it goes.
                next->_released.store(true, std::memory_order_relaxed);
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
