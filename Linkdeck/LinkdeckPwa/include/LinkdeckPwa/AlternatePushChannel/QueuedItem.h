#pragma once

// One job of a SimpleAsyncWorkerQueue: what it is called for merging, who waits for it, and
// what it runs.

#include <functional>
#include <optional>
#include <string>

#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"

namespace AlternatePushChannel::Library {

template <typename T>
struct QueuedItem {
    // None for a job queued without merging; such a job never takes another's place.
    std::optional<std::string> MergeIdentifier;
    // Handed to every caller this job carries; completed once, with the job's value or failure.
    plat::TaskCompletionSource<T> TaskCompletionSource;
    // Replaced by a later request that merges into this job while it waits.
    std::function<plat::Task<T>()> WorkerFunction;
};

}  // namespace AlternatePushChannel::Library
