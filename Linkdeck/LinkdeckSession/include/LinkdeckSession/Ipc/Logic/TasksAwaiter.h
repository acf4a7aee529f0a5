#pragma once

// The stream server's record of messages still being processed: the accept loop adds each
// processing task and collects the finished ones; Stop waits for all of them.
//
// Threads: any; the list is guarded, and WaitAll works on a snapshot, so a task added while it
// waits is left for the next WaitAll.

#include <mutex>
#include <vector>

#include "plat/Task.h"

namespace LinkdeckSession::Ipc::Logic {

class TasksAwaiter {
public:
    void Add(plat::Task<void> task);
    // Drops every task that has completed, in any way ("removing pending processing task").
    void Collect();
    // Awaits each task in the order added; a failed or cancelled one is logged ("failed
    // waiting for task: {0}") and the waiting goes on. Then the awaited tasks leave the list.
    // Never fails; resumes on the thread that completed the last task.
    [[nodiscard]] plat::Task<void> WaitAll();

    [[nodiscard]] std::size_t Count() const;

private:
    mutable std::mutex mutex_;
    std::vector<plat::Task<void>> _pendingProcessing;
};

}  // namespace LinkdeckSession::Ipc::Logic
