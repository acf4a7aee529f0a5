#pragma once

// A named, first-in-first-out asynchronous lock.
//
// A caller asks with `LockAsync` and is handed, when its turn comes, a `Releaser`; the lock
// passes to the next waiter when that releaser is disposed. The `Invoke...Locked` members wrap
// the whole sequence (wait, run the work, release on every exit) and are what stateful objects
// use to serialize their asynchronous operations.
//
// Contract:
// - Grants are strictly in arrival order: no barging, no priority, no time limit.
// - Not reentrant and without owner identity: a holder asking again waits behind itself.
// - Safe from any thread: whether the lock is held is one atomic word, and the queue sits
//   under a std::mutex, which is never held while a grant is delivered or a waiter resumes.
//   Taking a free lock and freeing one nobody waits for never touch the mutex.
// - A granted waiter never resumes inside the call that released the lock: grants come from
//   completion sources with asynchronous continuations, so the waiter resumes on the context
//   it awaited on (the thread pool when it had none). A request on a free lock completes at
//   once and the caller goes on without suspending.
// - `CancelAll` ends every queued wait with plat::TaskCanceledException; the holder keeps the
//   lock.
// - Copies of an AsyncLock name the same lock (like a reference). Releasers and pending
//   operations share the lock's state, so a lock whose last copy goes while it is held or
//   waited on leaves nothing dangling.
//
// Every step is logged at debug level under this component's tag ("Tasks.AsyncLock"), so a
// stuck lock can be diagnosed from the log alone. The lock's name is the tag of its creator's
// source file; a caller is named "<tag of its file>.<member>()". The texts of these lines are
// built only when the logger would write a debug line at that moment.

#include <atomic>
#include <concepts>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Common/Logging/Logger.h"
#include "plat/Cancellation.h"
#include "plat/Exception.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::Tasks {

namespace detail {

// The work as the lock calls it: a stored copy, called as an lvalue.
template <typename F>
using Callable = std::decay_t<F>&;

template <typename F>
using WorkResult = std::invoke_result_t<Callable<F>>;

// Work run synchronously: its result is not a task.
template <typename F>
concept SyncWork = std::is_invocable_v<Callable<F>> && !plat::IsTaskV<WorkResult<F>>;

// Work that returns the task of its own asynchronous completion.
template <typename F>
concept AsyncWork = std::is_invocable_v<Callable<F>> && plat::IsTaskV<WorkResult<F>>;

template <typename F>
concept SyncVoidWork = SyncWork<F> && std::is_void_v<WorkResult<F>>;

template <typename F>
concept SyncValueWork = SyncWork<F> && !std::is_void_v<WorkResult<F>>;

template <typename F>
concept AsyncVoidWork = AsyncWork<F> && std::is_same_v<WorkResult<F>, plat::Task<void>>;

template <typename F>
concept AsyncValueWork = AsyncWork<F> && !std::is_same_v<WorkResult<F>, plat::Task<void>>;

}  // namespace detail

class AsyncLock {
    struct State;

    // Lets only the lock make releasers, while std::make_shared may call their constructors.
    class ReleaserKey {
        friend class AsyncLock;
        ReleaserKey() = default;
    };

public:
    // A caller as the trace names it ("<tag of its file>.<member>()"), kept as its parts so
    // that the text is built only for a line that is written.
    class CallerName {
    public:
        CallerName(const UiCommon::Member& mtd, const std::source_location& file);
        [[nodiscard]] std::string Text() const;

    private:
        std::source_location file_;
        std::string member_;  // the given name, copied: a Member's text lives only for its call
        bool named_;
    };

    // Lets a grant learn the caller it is handed to (its holder text in the log).
    class ISetContext {
    public:
        ISetContext() = default;
        ISetContext(const ISetContext&) = delete;
        ISetContext& operator=(const ISetContext&) = delete;
        virtual ~ISetContext() = default;
        virtual void SetContext(std::string context) = 0;
    };

    // A held lock. Releases it exactly once: on `Dispose()` or, failing that, when the last
    // reference goes (a grant is shared by every awaiter of its task, and the task keeps a
    // reference of its own while it lives). Dispose from any thread.
    class Releaser final : public ISetContext {
    public:
        // Granted at once to `caller`: the holder text is "<lock name> by <caller>".
        Releaser(ReleaserKey, std::shared_ptr<State> lock, CallerName caller);
        // Handed over from a queue, which sets the holder text through SetContext.
        Releaser(ReleaserKey, std::shared_ptr<State> lock);
        ~Releaser() override;

        // Releases the lock; later calls do nothing. Exceptions of the logger reach the
        // caller (never the destructor's).
        void Dispose();
        // Stores `context` as the holder text. Called before the grant is delivered.
        void SetContext(std::string context) override;

    private:
        friend class AsyncLock;

        [[nodiscard]] std::string HolderText() const;
        // Dispose with its debug line: claimed first, written, then released.
        void DisposeTraced();

        std::shared_ptr<State> _asyncLock;
        std::optional<CallerName> _caller;  // set while the holder text is still to be built
        std::string _holder;
        std::atomic<bool> _released{false};  // claimed by exchange: the one release
    };

    using Grant = std::shared_ptr<Releaser>;

    // A value wrapper around a grant, pending or already made: awaitable, and convertible to
    // its task.
    template <typename TGrant>
    class AwaitableDisposable {
        using TaskAwaiter = decltype(std::declval<plat::Task<TGrant>>().operator co_await());

    public:
        // Throws plat::ArgumentNullException naming "task" for an empty task.
        explicit AwaitableDisposable(plat::Task<TGrant> task) : _task(std::move(task)) {
            if (!_task.IsValid()) {
                throw plat::ArgumentNullException("Value cannot be null. (Parameter 'task')");
            }
        }

        // A grant made at once (a free lock): awaiting it goes on without suspending, and no
        // task is built unless one is asked for. Throws plat::ArgumentNullException naming
        // "grant" for a null grant.
        [[nodiscard]] static AwaitableDisposable Granted(TGrant grant) {
            if (!grant) {
                throw plat::ArgumentNullException("Value cannot be null. (Parameter 'grant')");
            }
            return AwaitableDisposable(std::move(grant), Made{});
        }

        // Awaits the grant; resumes on the awaiting thread's context.
        class Awaiter {
        public:
            explicit Awaiter(TaskAwaiter pending) : _pending(std::move(pending)) {}
            explicit Awaiter(TGrant granted) noexcept : _granted(std::move(granted)) {}

            [[nodiscard]] bool await_ready() const noexcept {
                return !_pending || _pending->await_ready();
            }
            bool await_suspend(std::coroutine_handle<> awaiting) {
                return _pending->await_suspend(awaiting);
            }
            TGrant await_resume() {
                return _pending ? _pending->await_resume() : std::move(_granted);
            }

        private:
            std::optional<TaskAwaiter> _pending;
            TGrant _granted;
        };

        [[nodiscard]] Awaiter operator co_await() const& {
            return _task.IsValid() ? Awaiter(_task.operator co_await()) : Awaiter(_granted);
        }
        // A temporary's task (or grant) goes to the awaiter whole.
        [[nodiscard]] Awaiter operator co_await() && {
            return _task.IsValid() ? Awaiter(std::move(_task).operator co_await())
                                   : Awaiter(std::move(_granted));
        }
        // A made grant gets a completed task of its own on each call.
        [[nodiscard]] plat::Task<TGrant> AsTask() const {
            return _task.IsValid() ? _task : plat::FromResult(_granted);
        }
        operator plat::Task<TGrant>() const { return AsTask(); }  // NOLINT: implicit by design

    private:
        struct Made {};
        AwaitableDisposable(TGrant grant, Made) noexcept : _granted(std::move(grant)) {}

        plat::Task<TGrant> _task;  // empty for a made grant
        TGrant _granted;
    };

    // The waiters of one lock, oldest first. Not synchronized: its owner guards it. Dequeue and
    // cancel hand back `Outcomes`, which the owner delivers after letting go of its mutex.
    template <typename TGrant>
    class AsyncWaitQueue {
    public:
        // What a dequeue or a cancel decided. `Deliver` completes the waiters (each with its
        // grant, or as canceled); the destructor delivers what was not delivered yet, so no
        // waiter is ever left hanging.
        class Outcomes {
        public:
            Outcomes() = default;
            Outcomes(Outcomes&&) noexcept = default;
            Outcomes& operator=(Outcomes&&) = delete;
            Outcomes(const Outcomes&) = delete;
            Outcomes& operator=(const Outcomes&) = delete;
            ~Outcomes() { Deliver(); }

            [[nodiscard]] bool Empty() const noexcept { return _items.empty(); }

            void Deliver() noexcept {
                auto items = std::move(_items);
                _items.clear();
                for (auto& [pending, grant] : items) {
                    if (grant) {
                        (void)pending.TrySetResult(std::move(*grant));
                    } else {
                        (void)pending.TrySetCanceled();
                    }
                }
            }

        private:
            friend class AsyncWaitQueue;
            std::vector<std::pair<plat::TaskCompletionSource<TGrant>, std::optional<TGrant>>>
                _items;
        };

        explicit AsyncWaitQueue(std::string lockName) : _lockName(std::move(lockName)) {}

        // Appends a waiter; its grant comes through the returned task.
        [[nodiscard]] plat::Task<TGrant> Enqueue(std::string callerText) {
            UiCommon::Logger::Log(_lockName, "Enqueue");
            plat::TaskCompletionSource<TGrant> pending(
                plat::TaskCreationOptions::RunContinuationsAsynchronously);
            auto task = pending.GetTask();
            _queue.push_back({std::move(pending), std::move(callerText)});
            LogQueueSize(" enqueued, queue size=", "Enqueue");
            return task;
        }

        // Hands `grant` to the oldest waiter, telling the grant its caller text first.
        // Throws plat::InvalidOperationException when nobody waits.
        [[nodiscard]] Outcomes Dequeue(TGrant grant) {
            UiCommon::Logger::Log(_lockName, "Dequeue");
            if (_queue.empty()) {
                throw plat::InvalidOperationException("The wait queue is empty.");
            }
            Entry head = std::move(_queue.front());
            _queue.pop_front();
            if constexpr (requires { grant->SetContext(std::string{}); }) {
                grant->SetContext(std::move(head.callerText));
            }
            Outcomes outcomes;
            outcomes._items.emplace_back(std::move(head.pending), std::move(grant));
            LogQueueSize(" dequeued, queue size=", "Dequeue");
            return outcomes;
        }

        // Hands the same grant to every waiter and empties the queue.
        [[nodiscard]] Outcomes DequeueAll(const TGrant& grant) {
            Outcomes outcomes;
            for (auto& entry : _queue) {
                outcomes._items.emplace_back(std::move(entry.pending), grant);
            }
            _queue.clear();
            return outcomes;
        }

        // Cancels every waiter and empties the queue. The token only names the cancellation.
        [[nodiscard]] Outcomes CancelAll(
            [[maybe_unused]] plat::CancellationToken token = plat::CancellationToken::None()) {
            UiCommon::Logger::Log(_lockName, "CancelAll");
            Outcomes outcomes;
            for (auto& entry : _queue) {
                outcomes._items.emplace_back(std::move(entry.pending), std::nullopt);
            }
            _queue.clear();
            return outcomes;
        }

        // Cancels the one waiter whose grant is `pending`; the outcomes are empty when it
        // was not queued.
        [[nodiscard]] Outcomes TryCancel(
            const plat::Task<TGrant>& pending,
            [[maybe_unused]] plat::CancellationToken token = plat::CancellationToken::None()) {
            Outcomes outcomes;
            for (auto it = _queue.begin(); it != _queue.end(); ++it) {
                if (it->pending.GetTask() == pending) {
                    outcomes._items.emplace_back(std::move(it->pending), std::nullopt);
                    _queue.erase(it);
                    break;
                }
            }
            return outcomes;
        }

        [[nodiscard]] std::size_t Count() const noexcept { return _queue.size(); }

    private:
        struct Entry {
            plat::TaskCompletionSource<TGrant> pending;
            std::string callerText;
        };

        // "<lock name><what><queue size>", built only when a debug line would be written.
        void LogQueueSize(const char* what, const char* member) const {
            if (UiCommon::Logger::IsEnabled(UiCommon::level_enum::debug)) {
                UiCommon::Logger::Log(_lockName + what + std::to_string(_queue.size()), member);
            }
        }

        std::deque<Entry> _queue;
        std::string _lockName;
    };

    // A free lock named after the creator's source file ("Tasks/PendingTasksStore.cpp" gives
    // "Tasks.PendingTasksStore").
    explicit AsyncLock(std::source_location creator = std::source_location::current());
    // The same, from a file path given as text.
    explicit AsyncLock(std::string_view creatorFile);

    [[nodiscard]] const std::string& Name() const noexcept;

    // Waits for the lock. The grant completes at once on a free lock; otherwise when every
    // earlier waiter has released it, or canceled by CancelAll.
    [[nodiscard]] AwaitableDisposable<Grant> LockAsync(
        UiCommon::Member mtd = {}, std::source_location file = std::source_location::current());
    // The same; the token has no effect (waits end only by grant or CancelAll).
    [[nodiscard]] AwaitableDisposable<Grant> LockAsync(
        plat::CancellationToken token, UiCommon::Member mtd = {},
        std::source_location file = std::source_location::current());

    // Cancels every queued waiter; the current holder keeps the lock.
    void CancelAll(plat::CancellationToken token = plat::CancellationToken::None());

    // The Invoke...Locked family: wait for the lock, run `work` under it (awaiting it for the
    // Task forms), release on every exit. When the wait or the work ends in a cancellation
    // (any plat::OperationCanceledException), log "cancelled wait for <name> by <caller>" and
    // complete normally, or with `cancelledValue`. Any other failure reaches the caller after
    // the lock has been released. The work runs on the context the caller awaited on.
    template <detail::SyncVoidWork F>
    plat::Task<void> InvokeLocked(F work, UiCommon::Member mtd = {},
                                  std::source_location file = std::source_location::current()) {
        return RunLocked(_state, CallerName(mtd, file), "InvokeLocked", std::move(work));
    }

    template <detail::AsyncVoidWork F>
    plat::Task<void> InvokeTaskLocked(F work, UiCommon::Member mtd = {},
                                      std::source_location file = std::source_location::current()) {
        return RunLocked(_state, CallerName(mtd, file), "InvokeTaskLocked", std::move(work));
    }

    template <detail::SyncValueWork F, typename T = detail::WorkResult<F>>
    plat::Task<T> InvokeWithResultLocked(
        F work, std::type_identity_t<T> cancelledValue, UiCommon::Member mtd = {},
        std::source_location file = std::source_location::current()) {
        return RunLockedWithResult<T>(_state, CallerName(mtd, file), "InvokeWithResultLocked",
                                      std::move(work), std::move(cancelledValue));
    }

    template <detail::AsyncValueWork F, typename T = typename detail::WorkResult<F>::value_type>
    plat::Task<T> InvokeTaskWithResultLocked(
        F work, std::type_identity_t<T> cancelledValue, UiCommon::Member mtd = {},
        std::source_location file = std::source_location::current()) {
        return RunLockedWithResult<T>(_state, CallerName(mtd, file), "InvokeTaskWithResultLocked",
                                      std::move(work), std::move(cancelledValue));
    }

private:
    // Disposes a grant when the scope that holds the lock ends, however it ends.
    class ReleaseOnExit {
    public:
        explicit ReleaseOnExit(Grant grant) noexcept : _grant(std::move(grant)) {}
        ~ReleaseOnExit() {
            try {
                _grant->Dispose();
            } catch (...) {
                // Only the logger can throw here; the lock is released regardless.
            }
        }
        ReleaseOnExit(const ReleaseOnExit&) = delete;
        ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

    private:
        Grant _grant;
    };

    // The grant of a lock just taken.
    [[nodiscard]] static Grant GrantAtOnce(const std::shared_ptr<State>& state, CallerName caller);
    [[nodiscard]] static AwaitableDisposable<Grant> RequestLockAsync(
        const std::shared_ptr<State>& state, CallerName caller);
    // Passes the lock on. With `claiming`, first claims that releaser's release, and does
    // nothing when it was claimed already; without, the caller has claimed it.
    static void ReleaseLock(const std::shared_ptr<State>& state, Releaser* claiming);
    // The release of a lock that had waiters when looked at: the head waiter gets it.
    static void HandOver(const std::shared_ptr<State>& state);
    static void LogCancelledWait(const std::shared_ptr<State>& state, const CallerName& caller,
                                 const char* operation);

    template <typename F>
    static plat::Task<void> RunLocked(std::shared_ptr<State> state, CallerName caller,
                                      const char* operation, F work) {
        try {
            ReleaseOnExit release(co_await RequestLockAsync(state, caller));
            if constexpr (plat::IsTaskV<detail::WorkResult<F>>) {
                co_await work();
            } else {
                work();
            }
        } catch (const plat::OperationCanceledException&) {
            LogCancelledWait(state, caller, operation);
        }
    }

    template <typename R, typename F>
    static plat::Task<R> RunLockedWithResult(std::shared_ptr<State> state, CallerName caller,
                                             const char* operation, F work, R cancelledValue) {
        try {
            ReleaseOnExit release(co_await RequestLockAsync(state, caller));
            if constexpr (plat::IsTaskV<detail::WorkResult<F>>) {
                co_return co_await work();
            } else {
                co_return work();
            }
        } catch (const plat::OperationCanceledException&) {
            LogCancelledWait(state, caller, operation);
        }
        co_return std::move(cancelledValue);
    }

    std::shared_ptr<State> _state;
};

}  // namespace Brindlewave::Tasks
