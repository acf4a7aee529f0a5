#pragma once

// The one Bluetooth thread of the process. Every Bluetooth device call is posted here, so the
// platform sees the process's device work on a single thread, in posting order.
//
// `Dispatcher` starts as the process's main dispatcher (read from MainThreadDispatcher at the
// first use of this class) and becomes a serializing DedicatedDispatcher named "BtThreading"
// once AllocateDedicatedDispatcher runs; it is never allocated twice.
//
// Posting:
// - PostAsync queues `run` on the dispatcher and completes with its result or its failure
//   (thrown at once or later; a cancellation ends the task canceled, and its awaiter gets the
//   same OperationCanceledException). Nothing escapes to the dispatcher.
// - PostOrRunAsync does the same, but on the dispatcher's own thread it starts `run` inline,
//   up to its first suspension, before returning.
// - Post is fire and forget. A failure of its work is logged at err and reported once to the
//   error reporter; it never reaches the process's unhandled-failure handling.
// Posted functions start one at a time, in posting order, and interleave at their awaits.
// Never block on a post from the Bluetooth thread: the post waits behind the blocked item.
//
// A dispatcher that refuses work (it was quit) fails the post with ObjectDisposedException.
// Before allocation, posts run on the main dispatcher, inline when that is a DirectDispatcher,
// and inline as well when no main dispatcher is set.
//
// Threads: every member may be called from any thread. The results complete on the thread
// that finished the work; awaiters resume on their own context as usual.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "Common/Threading/IDispatcher.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::Bluetooth::Threading {

template <typename T>
using BtWork = std::function<plat::Task<T>()>;

class BtThreading {
public:
    BtThreading() = delete;

    [[nodiscard]] static std::shared_ptr<Brindlewave::Threading::IDispatcher> Dispatcher();
    // Replaces the dispatcher for every later post; returns the one it replaced.
    static std::shared_ptr<Brindlewave::Threading::IDispatcher> SetDispatcher(
        std::shared_ptr<Brindlewave::Threading::IDispatcher> dispatcher);

    // Makes `Dispatcher` a dedicated dispatcher of its own unless it already is one (and is
    // not the main dispatcher). Idempotent; serialized between threads.
    static void AllocateDedicatedDispatcher();

    // Completes when the dedicated dispatcher has finished every invocation pending at the
    // call; at once when `Dispatcher` is not a dedicated dispatcher. Not from the Bluetooth
    // thread itself (it would wait for itself).
    [[nodiscard]] static plat::Task<void> WaitForIdle();

    static void Post(BtWork<void> run);
    [[nodiscard]] static plat::Task<void> PostAsync(BtWork<void> run);
    template <typename T>
    [[nodiscard]] static plat::Task<T> PostAsync(BtWork<T> run);
    [[nodiscard]] static plat::Task<void> PostOrRunAsync(BtWork<void> run);
    template <typename T>
    [[nodiscard]] static plat::Task<T> PostOrRunAsync(BtWork<T> run);

    // What Post does with the outcome of a post: logs and reports a failure, and goes on.
    static void ObserveFireAndForget(plat::Task<void> posted);
    // The void forms' wrapping of `run`: awaits it and yields 0.
    [[nodiscard]] static BtWork<int> AsIntWork(BtWork<void> run);
    // Awaits `posted` and drops its value, passing on its failure.
    [[nodiscard]] static plat::Task<void> DropResult(plat::Task<int> posted);

private:
    enum class Route { Queue, QueueOrInline };

    template <typename T>
    static plat::Task<T> Schedule(BtWork<T> run, Route route);

    // Runs `run` and completes `completion` with its outcome; never fails itself.
    template <typename T>
    static plat::Task<void> RunPosted(plat::TaskCompletionSource<T> completion, BtWork<T> run);

    // Hands `work` to the dispatcher (or runs it inline without one) and returns the
    // dispatcher's task for it.
    static plat::Task<void> Dispatch(Brindlewave::Threading::AsyncAction work, Route route);
    // Fails `fail` with the dispatcher's refusal, if `invocation` ends faulted.
    static void ForwardRefusal(const plat::Task<void>& invocation,
                               std::function<void(std::exception_ptr)> fail);
};

// Installs a dispatcher for a scope and puts the previous one back (tests).
class ScopedBtDispatcher {
public:
    explicit ScopedBtDispatcher(std::shared_ptr<Brindlewave::Threading::IDispatcher> dispatcher)
        : previous_(BtThreading::SetDispatcher(std::move(dispatcher))) {}
    ~ScopedBtDispatcher() { BtThreading::SetDispatcher(std::move(previous_)); }
    ScopedBtDispatcher(const ScopedBtDispatcher&) = delete;
    ScopedBtDispatcher& operator=(const ScopedBtDispatcher&) = delete;

private:
    std::shared_ptr<Brindlewave::Threading::IDispatcher> previous_;
};

template <typename T>
plat::Task<void> BtThreading::RunPosted(plat::TaskCompletionSource<T> completion, BtWork<T> run) {
    try {
        auto value = co_await run();
        (void)completion.TrySetResult(std::move(value));
    } catch (...) {
        (void)completion.TrySetException(std::current_exception());
    }
}

template <typename T>
plat::Task<T> BtThreading::Schedule(BtWork<T> run, Route route) {
    static_assert(!std::is_void_v<T>, "the void forms wrap their work as an int");
    plat::TaskCompletionSource<T> completion;
    auto work = [completion, run = std::move(run)]() {
        return RunPosted<T>(completion, run);
    };
    auto invocation = Dispatch(Brindlewave::Threading::AsyncAction(std::move(work)), route);
    ForwardRefusal(invocation, [completion](std::exception_ptr refusal) {
        (void)completion.TrySetException(std::move(refusal));
    });
    return completion.GetTask();
}

template <typename T>
plat::Task<T> BtThreading::PostAsync(BtWork<T> run) {
    return Schedule<T>(std::move(run), Route::Queue);
}

template <typename T>
plat::Task<T> BtThreading::PostOrRunAsync(BtWork<T> run) {
    return Schedule<T>(std::move(run), Route::QueueOrInline);
}

}  // namespace Brindlewave::Bluetooth::Threading
