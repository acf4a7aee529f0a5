/*
 * Lets work that yields no value run on a queue whose workers return bool, by awaiting the work
 * and then reporting true.
 */
#include "LinkdeckPwa/AlternatePushChannel/SimpleAsyncWorkerQueueReturnless.h"

#include <utility>

namespace AlternatePushChannel::Library {
namespace {

// Takes the function by value so that it, and whatever it captured, stays in the coroutine frame
// until its task has finished.
plat::Task<bool> RunToTrue(SimpleAsyncWorkerQueueReturnless::ReturnlessFunction work) {
    auto task = work();
    if (!task.IsValid()) {
        throw plat::InvalidOperationException("The worker function returned no task.");
    }
    co_await task;
    co_return true;
}

}  // namespace

SimpleAsyncWorkerQueueReturnless::WorkerFunction SimpleAsyncWorkerQueueReturnless::Wrap(
    ReturnlessFunction workerFunction) {
    // An empty function stays empty; wrapped, it would look callable to the base queue and fail
    // only when run.
    if (!workerFunction) {
        return {};
    }
    return [work = std::move(workerFunction)] {
        return RunToTrue(work);
    };
}

plat::Task<bool> SimpleAsyncWorkerQueueReturnless::QueueAsync(ReturnlessFunction workerFunction) {
    return SimpleAsyncWorkerQueue<bool>::QueueAsync(Wrap(std::move(workerFunction)));
}

plat::Task<bool> SimpleAsyncWorkerQueueReturnless::QueueOrMergeAsync(
    const std::optional<std::string>& mergeIdentifier, ReturnlessFunction workerFunction) {
    // A job that has started may already have read its data. A save that arrives during a write
    // therefore needs a run of its own.
    return SimpleAsyncWorkerQueue<bool>::QueueOrMergeAsync(
        mergeIdentifier, Wrap(std::move(workerFunction)), /*allowMergeWithAlreadyStarted=*/false);
}

}  // namespace AlternatePushChannel::Library
