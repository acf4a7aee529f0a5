#pragma once

// The state behind a runtime and its engines. Finalizers may run on any thread and must not
// call into JavaScriptCore, so they hand their holder to the engine's release queue; the
// engine's thread drains it. The group outlives every engine made in it, and every queue
// outlives the group, so a late finalizer always finds its queue.

#include <JavaScriptCore/JavaScript.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <plat/SyncContext.h>
#include <plat/jsengine/JavaScriptEngine.h>
#include <plat/jsengine/detail/Private.h>

namespace plat::jsengine::detail {

class ReleaseQueue {
public:
    struct Batch {
        std::vector<std::unique_ptr<PrivateHolder>> holders;
        std::vector<JSValueRef> values;
    };

    // From finalizers and foreign threads; never throws.
    void Push(std::unique_ptr<PrivateHolder> holder) noexcept;
    void PushUnprotect(JSValueRef value) noexcept;
    [[nodiscard]] Batch Take();
    [[nodiscard]] std::size_t Size() const;

    std::atomic<std::size_t> liveHolders{0};

private:
    mutable std::mutex mutex_;
    Batch pending_;
};

class GroupState {
public:
    explicit GroupState(std::shared_ptr<SyncContext> context);
    GroupState(const GroupState&) = delete;
    GroupState& operator=(const GroupState&) = delete;
    // Releases the group (its last collection finalizes what is left), then frees the natives
    // the finalizers handed to the queues.
    ~GroupState();

    [[nodiscard]] JSContextGroupRef Group() const noexcept { return group_; }
    [[nodiscard]] const std::shared_ptr<SyncContext>& Context() const noexcept { return context_; }
    [[nodiscard]] std::thread::id Thread() const noexcept { return thread_; }
    void Adopt(std::shared_ptr<ReleaseQueue> queue);
    void AddEngine(std::weak_ptr<EngineCore> core);
    [[nodiscard]] std::vector<std::shared_ptr<EngineCore>> Engines();

private:
    JSContextGroupRef group_;
    std::shared_ptr<SyncContext> context_;
    std::thread::id thread_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<ReleaseQueue>> queues_;
    std::vector<std::weak_ptr<EngineCore>> engines_;
};

class EngineCore : public std::enable_shared_from_this<EngineCore> {
public:
    EngineCore(std::shared_ptr<GroupState> group, JavaScriptEngine& engine);
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;
    ~EngineCore();

    [[nodiscard]] static EngineCore* FromContext(JSContextRef ctx) noexcept;

    [[nodiscard]] JSGlobalContextRef Context() const noexcept { return ctx_; }
    [[nodiscard]] bool Alive() const noexcept { return alive_.load(std::memory_order_acquire); }
    [[nodiscard]] bool OnThread() const noexcept;
    // Throws InvalidOperationException off the engine's thread or once it has ended.
    void CheckThread() const;
    [[nodiscard]] JavaScriptEngine* Engine() const noexcept { return engine_; }
    [[nodiscard]] const std::shared_ptr<SyncContext>& Dispatcher() const noexcept {
        return dispatcher_;
    }
    [[nodiscard]] ReleaseQueue& Queue() const noexcept { return *queue_; }
    [[nodiscard]] const Intrinsics& Builtins() const noexcept { return intrinsics_; }
    [[nodiscard]] BinderState& Binder() noexcept { return *binder_; }

    // Counted protection, so teardown can undo every protection still held.
    void Protect(JSValueRef value);
    void Unprotect(JSValueRef value) noexcept;
    // From any thread: unprotects at once on the engine's thread, else queues it.
    void ReleaseFromAnyThread(JSValueRef value) noexcept;
    // Runs queued releases; engine thread only.
    void Drain() noexcept;

    // Work the binder installed outside the engine (handlers on native events), undone at
    // teardown.
    std::uint64_t AddTeardown(std::function<void()> undo);
    void RemoveTeardown(std::uint64_t token);

    // Keeps an exception of script that had nobody to throw to, then raises
    // RuntimeExceptionRaised.
    void Report(JSValueRef exception) noexcept;
    std::optional<JavaScriptException> pending;

    void Teardown() noexcept;

private:
    std::shared_ptr<GroupState> group_;  // dropped at teardown: handles may outlive the engine
    std::shared_ptr<SyncContext> dispatcher_;
    std::thread::id thread_;
    std::shared_ptr<ReleaseQueue> queue_;
    JavaScriptEngine* engine_;
    JSGlobalContextRef ctx_ = nullptr;
    std::atomic<bool> alive_{true};
    std::unordered_map<JSValueRef, std::size_t> protected_;
    std::map<std::uint64_t, std::function<void()>> teardown_;
    std::uint64_t nextTeardown_ = 0;
    Intrinsics intrinsics_;
    std::unique_ptr<BinderState> binder_;
};

}  // namespace plat::jsengine::detail
