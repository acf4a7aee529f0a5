#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plat/SyncContext.h"

namespace plat {

// A fixed set of threads sharing one FIFO queue. Its threads have no current context: tasks
// awaited there resume inline on the completing thread.
class ThreadPool final : public SyncContext {
public:
    explicit ThreadPool(std::size_t thread_count, std::string name = "pool");
    // Drops what has not started and joins the threads (never the calling one).
    ~ThreadPool() override;

    // The process's pool, for Run() and asynchronous continuations without a context. It lives
    // until the process ends (it is never destroyed, so late posts during exit stay safe).
    [[nodiscard]] static std::shared_ptr<ThreadPool> Default();

    [[nodiscard]] bool TryPost(Work work) override;
    // True on the pool's own threads.
    [[nodiscard]] bool HasThreadAccess() const override;
    [[nodiscard]] std::size_t ThreadCount() const noexcept { return threads_.size(); }

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> threads_;
};

}  // namespace plat
