/*
 * Runs posted work items one at a time, either on a thread the loop starts or on the thread that
 * calls Run. The loop and its thread share ownership of one context, which holds the queue, the id
 * of the running thread and a completion source. Both shutdown calls return the task that Run
 * completes once it has left its loop.
 */
#include "plat/EventLoop.h"

#include <atomic>

#include "WorkQueue.h"
#include "plat/TaskCompletionSource.h"

namespace plat {
namespace detail {

class LoopContext final : public SyncContext {
public:
    explicit LoopContext(std::string name) : name_(std::move(name)) {}

    [[nodiscard]] bool TryPost(Work work) override { return queue_.TryPush(work); }

    [[nodiscard]] bool HasThreadAccess() const override {
        return thread_id_.load(std::memory_order_acquire) == std::this_thread::get_id();
    }

    // Runs work on the calling thread until the queue is closed and drained.
    void Run() {
        thread_id_.store(std::this_thread::get_id(), std::memory_order_release);
        {
            SyncContextScope current(shared_from_this());
            while (auto work = queue_.Pop()) {
                RunWorkItem(*work);
            }
        }
        // The id is cleared before the task completes, so whoever sees the shutdown finished no
        // longer sees a thread with access.
        thread_id_.store({}, std::memory_order_release);
        (void)finished_.TrySetResult();
    }

    Task<void> ShutdownGracefully() {
        queue_.CloseGracefully();
        return finished_.GetTask();
    }

    Task<void> ShutdownNow() {
        auto dropped = queue_.CloseNow();
        // Destroys the dropped items on the calling thread before the task is handed out.
        dropped.clear();
        return finished_.GetTask();
    }

    [[nodiscard]] const std::string& Name() const noexcept { return name_; }

private:
    std::string name_;
    WorkQueue queue_;
    std::atomic<std::thread::id> thread_id_{};
    // Continuations of the shutdown task are posted instead of running inline at the end of Run.
    TaskCompletionSource<void> finished_{TaskCreationOptions::RunContinuationsAsynchronously};
};

}  // namespace detail

EventLoop::EventLoop(std::string name, bool own_thread)
    : context_(std::make_shared<detail::LoopContext>(std::move(name))), own_thread_(own_thread) {
    if (own_thread_) {
        // The lambda captures the context and not this, so the thread can outlive the EventLoop
        // object.
        thread_ = std::thread([context = context_] {
            detail::SetCurrentThreadName(context->Name());
            context->Run();
        });
    }
}

std::unique_ptr<EventLoop> EventLoop::Start(std::string name) {
    return std::unique_ptr<EventLoop>(new EventLoop(std::move(name), true));
}

std::unique_ptr<EventLoop> EventLoop::OnCurrentThread(std::string name) {
    return std::unique_ptr<EventLoop>(new EventLoop(std::move(name), false));
}

EventLoop::~EventLoop() {
    (void)context_->ShutdownNow();
    if (!thread_.joinable()) {
        return;
    }
    // A work item may destroy the loop it runs on; joining would then make the thread wait for
    // itself.
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // the thread holds its own reference to the context
    } else {
        thread_.join();
    }
}

void EventLoop::Run() {
    // A second caller would otherwise drain the same queue alongside the loop's own thread.
    if (own_thread_) {
        throw InvalidOperationException("This event loop runs on a thread of its own.");
    }
    context_->Run();
}

std::shared_ptr<SyncContext> EventLoop::Context() const { return context_; }
const std::string& EventLoop::Name() const { return context_->Name(); }
bool EventLoop::TryPost(Work work) { return context_->TryPost(std::move(work)); }
void EventLoop::Post(Work work) { context_->Post(std::move(work)); }
bool EventLoop::HasThreadAccess() const { return context_->HasThreadAccess(); }
Task<void> EventLoop::ShutdownGracefully() { return context_->ShutdownGracefully(); }
Task<void> EventLoop::ShutdownNow() { return context_->ShutdownNow(); }

}  // namespace plat
