#pragma once

// A place where work runs: an event loop's thread, a thread pool, or a loop a test drains.
// Awaiting a task captures the context current on the awaiting thread and resumes there.

#include <functional>
#include <memory>

namespace plat {

using Work = std::function<void()>;

// Contexts are shared: an awaiter keeps the context it captured alive until it has posted
// its continuation, so every context is created through std::make_shared.
class SyncContext : public std::enable_shared_from_this<SyncContext> {
public:
    SyncContext() = default;
    SyncContext(const SyncContext&) = delete;
    SyncContext& operator=(const SyncContext&) = delete;
    virtual ~SyncContext() = default;

    // Queues `work` to run later on this context; never runs it inside the call.
    // Returns false, and destroys `work` unrun, when the context no longer accepts work
    // (it has shut down). Safe from any thread.
    [[nodiscard]] virtual bool TryPost(Work work) = 0;

    // TryPost that throws plat::ObjectDisposedException when refused.
    void Post(Work work);

    // True when the calling thread is the one this context runs its work on.
    [[nodiscard]] virtual bool HasThreadAccess() const = 0;

    // The context installed on the calling thread, or null.
    [[nodiscard]] static std::shared_ptr<SyncContext> Current();
    [[nodiscard]] static SyncContext* CurrentRaw() noexcept;
};

// Installs a context as the calling thread's current one for the scope's lifetime and puts
// the previous one back at its end. Scopes nest; each must end on the thread it began on.
class SyncContextScope {
public:
    explicit SyncContextScope(std::shared_ptr<SyncContext> context);
    ~SyncContextScope();
    SyncContextScope(const SyncContextScope&) = delete;
    SyncContextScope& operator=(const SyncContextScope&) = delete;

private:
    std::shared_ptr<SyncContext> context_;
    SyncContext* previous_;
};

}  // namespace plat
