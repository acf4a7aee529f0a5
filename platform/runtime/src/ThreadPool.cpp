#include "plat/ThreadPool.h"

#include <algorithm>

#include "WorkQueue.h"
#include "plat/detail/TaskState.h"

namespace plat {

struct ThreadPool::Shared {
    detail::WorkQueue queue;
};

namespace {
thread_local const void* current_pool = nullptr;
}  // namespace

ThreadPool::ThreadPool(std::size_t thread_count, std::string name)
    : shared_(std::make_shared<Shared>()) {
    thread_count = std::max<std::size_t>(thread_count, 1);
    threads_.reserve(thread_count);
    for (std::size_t i = 0; i < thread_count; ++i) {
        threads_.emplace_back([shared = shared_, name, i] {
            detail::SetCurrentThreadName(name + "-" + std::to_string(i));
            current_pool = shared.get();
            while (auto work = shared->queue.Pop()) {
                detail::RunWorkItem(*work);
            }
        });
    }
}

ThreadPool::~ThreadPool() {
    auto dropped = shared_->queue.CloseNow();
    dropped.clear();
    for (auto& thread : threads_) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();  // the pool's last owner let go from one of its own items
        } else {
            thread.join();
        }
    }
}

std::shared_ptr<ThreadPool> ThreadPool::Default() {
    // Never destroyed: threads of other long-lived services (the I/O thread, timer threads)
    // may still complete tasks, and so post continuations here, while the process runs its
    // static destructors. Its idle threads end with the process.
    static const auto& pool = *new std::shared_ptr<ThreadPool>(std::make_shared<ThreadPool>(
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 16), "pool"));
    return pool;
}

bool ThreadPool::TryPost(Work work) { return shared_->queue.TryPush(work); }

bool ThreadPool::HasThreadAccess() const { return current_pool == shared_.get(); }

namespace detail {
void PostToThreadPool(Work work) { (void)ThreadPool::Default()->TryPost(std::move(work)); }
}  // namespace detail

}  // namespace plat
