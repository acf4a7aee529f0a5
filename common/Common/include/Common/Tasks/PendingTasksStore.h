#pragma once

// Matches results that arrive later to the requests that asked for them.
//
// A sender takes an id (`CreatePendingTask`), sends it with its request and waits on it
// (`WaitForTask<T>`); the receiver hands the result in with `ResolvePendingTask(id, result)`.
// A result may arrive before its wait begins (the pipe waits only after the immediate status
// reply): the entry then stays, resolved, until its waiter takes it. An entry leaves the store
// when its waiter has taken its result, or on discard or cancel.
//
// Ids rise by one from a random start below 0x3FFFFFFF and wrap from the largest int32 to the
// smallest. Every map operation runs under the store's AsyncLock (named after this file);
// waits happen outside it. Safe from any thread. Log lines go under a per-store tag
// ("PendingTasksStore-0042"). Pending operations share the store's state, so the store may be
// destroyed while they run.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "plat/Task.h"

namespace Brindlewave::Tasks {

class PendingTasksStore {
public:
    PendingTasksStore();
    // A store whose first id is `lastId` + 1 (for callers that need a known sequence).
    explicit PendingTasksStore(std::int32_t lastId);
    PendingTasksStore(const PendingTasksStore&) = delete;
    PendingTasksStore& operator=(const PendingTasksStore&) = delete;
    ~PendingTasksStore();

    [[nodiscard]] const std::string& Tag() const noexcept;

    // The next id; lock-free, from any thread.
    [[nodiscard]] std::int32_t GetNewTaskId() noexcept;

    // Adds a pending entry under a new id and returns the id. An id still present fails with
    // plat::ArgumentException.
    [[nodiscard]] plat::Task<std::int32_t> CreatePendingTask();

    // The entry's result as T; empty when it is not a T, or when the id is unknown (logged
    // at err as "Message id {0} no longer exists"). A canceled entry fails the wait with
    // plat::TaskCanceledException. Resumes on the caller's context.
    template <typename T>
    [[nodiscard]] plat::Task<std::optional<T>> WaitForTask(std::int32_t id);

    // Completes the entry with `result`; an unknown or already resolved id is logged at err as
    // "id {0} no longer exists". A waiter without a context of its own resumes inside this
    // call.
    template <typename T>
    plat::Task<void> ResolvePendingTask(std::int32_t id, T result) {
        return Resolve(id, std::any(std::move(result)));
    }

    // Removes the entry without completing it (when its request could not be sent); an unknown
    // id is ignored silently.
    plat::Task<void> DiscardPendingTask(std::int32_t id);

    // Cancels every entry still without a result (their waiters see plat::TaskCanceledException)
    // and removes it; an entry whose result is in stays until its waiter takes it.
    plat::Task<void> CancelAll();

private:
    class Impl;

    plat::Task<void> Resolve(std::int32_t id, std::any result);
    // The entry's result task, after logging; empty when the id is unknown.
    [[nodiscard]] plat::Task<std::optional<plat::Task<std::any>>> TakeForWait(std::int32_t id);

    template <typename T>
    static plat::Task<std::optional<T>> AwaitResult(
        plat::Task<std::optional<plat::Task<std::any>>> taking) {
        const auto entry = co_await taking;
        if (!entry) {
            co_return std::nullopt;
        }
        std::any result = co_await *entry;
        if (auto* typed = std::any_cast<T>(&result)) {
            co_return std::move(*typed);
        }
        co_return std::nullopt;
    }

    std::shared_ptr<Impl> _impl;
};

template <typename T>
plat::Task<std::optional<T>> PendingTasksStore::WaitForTask(std::int32_t id) {
    return AwaitResult<T>(TakeForWait(id));
}

}  // namespace Brindlewave::Tasks
