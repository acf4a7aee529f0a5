#pragma once

// SimpleAsyncWorkerQueue for jobs without a result: each job is wrapped so that it yields
// true when it finishes. Same ownership, threading and ordering rules as the base.

#include <functional>
#include <optional>
#include <string>

#include "LinkdeckPwa/AlternatePushChannel/SimpleAsyncWorkerQueue.h"
#include "plat/Task.h"

namespace AlternatePushChannel::Library {

class SimpleAsyncWorkerQueueReturnless : public SimpleAsyncWorkerQueue<bool> {
public:
    using ReturnlessFunction = std::function<plat::Task<void>()>;

    // Queues `workerFunction` behind every queued job. Throws plat::ArgumentNullException
    // ("workerFunction") for an empty function.
    plat::Task<bool> QueueAsync(ReturnlessFunction workerFunction);

    // Queues, or merges into the first waiting job named `mergeIdentifier`; never merges
    // into a job that already runs. Throws plat::ArgumentNullException ("mergeIdentifier",
    // "workerFunction").
    plat::Task<bool> QueueOrMergeAsync(const std::optional<std::string>& mergeIdentifier,
                                       ReturnlessFunction workerFunction);

private:
    [[nodiscard]] static WorkerFunction Wrap(ReturnlessFunction workerFunction);
};

}  // namespace AlternatePushChannel::Library
