// The core's own thread: one thread draining a FIFO queue, from which the core's reverse
// calls come in tests. Started at the first use; stopped and joined at process exit.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "CoreThread.h"
#include "corepwa/testing.h"

namespace plat::corepwa {
namespace {

class CoreThread {
public:
    static CoreThread& Instance() {
        static CoreThread thread;
        return thread;
    }

    CoreThread() : thread_([this] { Run(); }) {}
    CoreThread(const CoreThread&) = delete;
    CoreThread& operator=(const CoreThread&) = delete;
    ~CoreThread() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void Post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        wake_.notify_one();
    }

    [[nodiscard]] std::thread::id Id() const { return thread_.get_id(); }

private:
    void Run() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) {
                    return;
                }
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

void PostToCoreThread(std::function<void()> work) {
    CoreThread::Instance().Post(std::move(work));
}

}  // namespace plat::corepwa

namespace plat::corepwa::testing {

void RunOnCoreThread(std::function<void()> work) {
    auto& thread = CoreThread::Instance();
    if (std::this_thread::get_id() == thread.Id()) {
        work();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    thread.Post([work = std::move(work), done] {
        try {
            work();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    finished.get();
}

std::thread::id CoreThreadId() {
    return CoreThread::Instance().Id();
}

}  // namespace plat::corepwa::testing
