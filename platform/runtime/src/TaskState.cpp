/*
 * Carries a task from running to its final status and wakes whoever waits for it. PublishLocked,
 * called under the mutex, sets the status and hands back the list of continuations, which run
 * after the unlock. A continuation runs inline, is transferred to, or is posted to its own context
 * or the thread pool. Inline coroutine resumptions go through a per-thread slot that keeps the
 * stack flat. A fault nobody observed is raised as an event from the destructor.
 */
#include "plat/detail/TaskState.h"

#include "plat/TaskHooks.h"

namespace plat::detail {

std::uint64_t NextTaskId() noexcept {
    static std::atomic<std::uint64_t> last{0};
    // Ids start at 1, which leaves 0 free to mean "not assigned yet" in AssignId.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

// Symmetric transfer keeps long chains of finishing coroutines flat only where the compiler
// turns it into a tail call, which unoptimized and sanitizer builds do not. So every inline
// resumption runs in a small loop: a coroutine that finishes inside it leaves its awaiter
// in this slot instead of resuming it, and the loop resumes it as soon as the finished one
// has returned, which is exactly when symmetric transfer would have.
thread_local std::coroutine_handle<>* deferred_transfer = nullptr;

void ResumeFlat(std::coroutine_handle<> handle) noexcept {
    std::coroutine_handle<> next = handle;
    auto* const outer = std::exchange(deferred_transfer, &next);
    while (next) {
        // The slot is emptied before the resume so that the coroutine can refill it. If C finishes
        // while B awaits it, C leaves B here and returns, and the next turn resumes B at the same
        // stack depth.
        std::exchange(next, {}).resume();
    }
    // Loops can nest on one thread, so the outer loop gets its slot back.
    deferred_transfer = outer;
}

std::coroutine_handle<> TransferOrDefer(std::coroutine_handle<> next) noexcept {
    if (!next) {
        return std::noop_coroutine();
    }
    // The slot holds one handle; when it is taken, or no loop is running, the handle is returned
    // for an ordinary symmetric transfer.
    if (deferred_transfer != nullptr && !*deferred_transfer) {
        *deferred_transfer = next;
        return std::noop_coroutine();
    }
    return next;
}

void Invoke(Continuation& continuation) noexcept {
    if (continuation.handle) {
        ResumeFlat(continuation.handle);
        return;
    }
    try {
        continuation.callback();
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
}

bool IsCanceledFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

PendingResumption::~PendingResumption() {
    // Dropped unrun: a suspended coroutine cannot be resumed any more, so destroy its frame.
    if (!ran_ && continuation_.handle) {
        continuation_.handle.destroy();
    }
}

void PendingResumption::Run() {
    // Set first: once resumed, the coroutine looks after its own frame, and the destructor must
    // not destroy it again.
    ran_ = true;
    Invoke(continuation_);
}

TaskStateBase::~TaskStateBase() {
    // Cancellation is not reported, only a fault that nobody looked at.
    if (status_.load(std::memory_order_relaxed) == TaskStatus::Faulted &&
        !observed_.load(std::memory_order_relaxed)) {
        UnobservedTaskExceptionEventArgs args(exception_, Id());
        try {
            UnobservedTaskException().Raise(args);
        } catch (...) {
            ReportUnhandledException(std::current_exception());
        }
    }
}

bool TaskStateBase::TryAddContinuation(Continuation continuation) {
    std::lock_guard lock(mutex_);
    // Checked under the mutex that covers publishing: either the continuation is in the list
    // before it is taken, or the caller gets false and must go on by itself.
    if (status_.load(std::memory_order_relaxed) != TaskStatus::Running) {
        return false;
    }
    continuations_.push_back(std::move(continuation));
    return true;
}

std::exception_ptr TaskStateBase::Exception() noexcept {
    if (!IsCompleted()) {
        return nullptr;
    }
    MarkObserved();
    return exception_;
}

void TaskStateBase::Wait() {
    if (IsCompleted()) {
        return;
    }
    std::unique_lock lock(mutex_);
    auto& completed = CompletedSignalLocked();
    // The count tells PublishLocked to notify. Because it is raised under the mutex, a completion
    // cannot slip in between the check and the sleep.
    ++blocked_waiters_;
    completed.wait(lock, [this] { return IsCompleted(); });
    --blocked_waiters_;
}

bool TaskStateBase::WaitFor(std::chrono::nanoseconds timeout) {
    if (IsCompleted()) {
        return true;
    }
    std::unique_lock lock(mutex_);
    auto& signal = CompletedSignalLocked();
    ++blocked_waiters_;
    const bool completed = signal.wait_for(lock, timeout, [this] { return IsCompleted(); });
    --blocked_waiters_;
    return completed;
}

void TaskStateBase::BreakPromise(const char* why) {
    (void)TryComplete(TaskStatus::Canceled,
                      [&] { exception_ = std::make_exception_ptr(TaskCanceledException(why)); });
}

void TaskStateBase::SetPendingException(std::exception_ptr failure) noexcept {
    // Only prepared here: the status is not published until CompleteFromCoroutine runs.
    pending_status_ = IsCanceledFailure(failure) ? TaskStatus::Canceled : TaskStatus::Faulted;
    exception_ = std::move(failure);
}

std::coroutine_handle<> TaskStateBase::CompleteFromCoroutine() noexcept {
    std::vector<Continuation> continuations;
    {
        std::lock_guard lock(mutex_);
        continuations = PublishLocked(pending_status_);
    }
    std::coroutine_handle<> transfer{};
    RunContinuations(continuations, &transfer);
    return TransferOrDefer(transfer);
}

bool TaskStateBase::TryFail(std::exception_ptr failure) {
    if (!failure) {
        throw ArgumentNullException("Value cannot be null. (Parameter 'exception')");
    }
    const TaskStatus status =
        IsCanceledFailure(failure) ? TaskStatus::Canceled : TaskStatus::Faulted;
    return TryComplete(status, [&] { exception_ = std::move(failure); });
}

bool TaskStateBase::TryCancel() {
    return TryComplete(TaskStatus::Canceled,
                       [&] { exception_ = std::make_exception_ptr(TaskCanceledException()); });
}

void TaskStateBase::RethrowIfFailed() {
    MarkObserved();
    const TaskStatus status = Status();
    if (status == TaskStatus::Faulted || status == TaskStatus::Canceled) {
        std::rethrow_exception(exception_);
    }
    if (status == TaskStatus::Running) {
        throw InvalidOperationException("The task has not completed yet.");
    }
}

// Two racing callers may draw 7 and 8; if 7 is stored, the other's exchange fails, loads 7 into
// expected and returns it, and 8 is never used.
std::uint64_t TaskStateBase::AssignId() const noexcept {
    std::uint64_t expected = 0;
    const std::uint64_t fresh = NextTaskId();
    // A racing first caller may have won: every caller must see the one id that stuck.
    return id_.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)
               ? fresh
               : expected;
}

std::condition_variable& TaskStateBase::CompletedSignalLocked() {
    if (!completed_) {
        completed_ = std::make_unique<std::condition_variable>();
    }
    return *completed_;
}

std::vector<Continuation> TaskStateBase::PublishLocked(TaskStatus status) {
    // The release store makes the exception written earlier visible to a reader that acquires the
    // status.
    status_.store(status, std::memory_order_release);
    if (blocked_waiters_ > 0) {
        completed_->notify_all();
    }
    return std::move(continuations_);
}

void TaskStateBase::RunContinuations(std::vector<Continuation>& continuations,
                                     std::coroutine_handle<>* transfer) noexcept {
    // With three inline coroutines and an empty transfer slot, the first is set aside, the second
    // and third resume here, and the first resumes only after this returns.
    for (auto& continuation : continuations) {
        RunContinuation(continuation, transfer);
    }
}

void TaskStateBase::RunContinuation(Continuation& continuation,
                                    std::coroutine_handle<>* transfer) noexcept {
    const bool same_context = continuation.context.get() == SyncContext::CurrentRaw();
    if (!asynchronous_continuations_ && (continuation.context == nullptr || same_context)) {
        if (transfer != nullptr && continuation.handle && !*transfer) {
            *transfer = continuation.handle;
            return;
        }
        Invoke(continuation);
        return;
    }
    auto target = std::move(continuation.context);
    // If the work item is dropped before it runs, the last reference to this holder goes with it
    // and its destructor destroys the suspended frame.
    auto pending = std::make_shared<PendingResumption>(std::move(continuation));
    Work work = [pending] { pending->Run(); };
    if (target) {
        (void)target->TryPost(std::move(work));
    } else {
        PostToThreadPool(std::move(work));
    }
}

}  // namespace plat::detail
