#pragma once

// One thread with a FIFO work queue: the UI thread, and every dedicated dispatcher thread.
// The loop installs its context as current on its thread, so tasks awaited there resume
// there. Work that throws is reported to the unhandled-exception hook and the loop goes on.

#include <memory>
#include <string>
#include <thread>

#include "plat/SyncContext.h"
#include "plat/Task.h"

namespace plat {

namespace detail {
class LoopContext;
}

class EventLoop {
public:
    // A loop on a new thread named `name`.
    [[nodiscard]] static std::unique_ptr<EventLoop> Start(std::string name);
    // A loop that runs on the calling thread once that thread calls Run() (main's UI thread).
    [[nodiscard]] static std::unique_ptr<EventLoop> OnCurrentThread(std::string name);

    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;
    // Shuts down at once if still running, and joins the thread, except on the loop's own
    // thread, which it never joins: that thread ends once the running item returns.
    ~EventLoop();

    // For a loop made by OnCurrentThread: runs its work on the calling thread until it shuts
    // down. Throws plat::InvalidOperationException for a loop with a thread of its own.
    void Run();

    [[nodiscard]] std::shared_ptr<SyncContext> Context() const;
    [[nodiscard]] const std::string& Name() const;

    // Refused (false, work destroyed unrun) once shutdown has begun.
    [[nodiscard]] bool TryPost(Work work);
    // Throws plat::ObjectDisposedException once shutdown has begun.
    void Post(Work work);
    [[nodiscard]] bool HasThreadAccess() const;

    // Both refuse new work at once and return a task that completes, on the thread pool,
    // when the loop's thread has finished. Gracefully runs everything posted before the
    // call; Now drops what has not started (suspended coroutines waiting in it are
    // destroyed, their tasks end Canceled) and lets the running item finish.
    // Awaiting either from the loop's own thread cannot resume there: use
    // ConfigureAwait(false).
    Task<void> ShutdownGracefully();
    Task<void> ShutdownNow();

private:
    EventLoop(std::string name, bool own_thread);

    std::shared_ptr<detail::LoopContext> context_;
    std::thread thread_;
    bool own_thread_;
};

}  // namespace plat
