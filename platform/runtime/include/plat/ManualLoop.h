#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "plat/SyncContext.h"

namespace plat {

// A context a test drains by hand, for fully deterministic runs. Create with Create(); post
// from any thread; RunUntilIdle() runs the work on the calling thread with the loop current.
// Destroying or closing it drops what is queued.
class ManualLoop final : public SyncContext {
public:
    [[nodiscard]] static std::shared_ptr<ManualLoop> Create();
    ~ManualLoop() override;

    [[nodiscard]] bool TryPost(Work work) override;
    // True while this loop is the calling thread's current context.
    [[nodiscard]] bool HasThreadAccess() const override;

    // Runs queued work, including work posted meanwhile, until none is left; returns how
    // many items ran.
    std::size_t RunUntilIdle();
    // Runs the oldest item, if any; returns whether one ran.
    bool RunOne();
    [[nodiscard]] std::size_t PendingCount() const;
    // Refuses new work and drops what is queued.
    void Close();

    ManualLoop() = default;  // use Create(): contexts must be owned by a shared_ptr

private:
    [[nodiscard]] std::optional<Work> TakeNext();

    mutable std::mutex mutex_;
    std::deque<Work> items_;
    bool closed_ = false;
};

}  // namespace plat
