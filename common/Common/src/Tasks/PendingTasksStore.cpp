#include "Common/Tasks/PendingTasksStore.h"

#include <atomic>
#include <map>
#include <random>
#include <source_location>
#include <vector>

#include "Common/Logging/Logger.h"
#include "Common/Logging/LoggingUtils.h"
#include "Common/Tasks/AsyncLock.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::Tasks {
namespace {

using UiCommon::level_enum;
using UiCommon::Logger;

// Start values are drawn below this bound, leaving room to count up before a wrap.
constexpr std::uint32_t kStartIdBound = 0x3FFFFFFF;

[[nodiscard]] std::int32_t RandomStartId() {
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::int32_t> distribution(0, kStartIdBound - 1);
    return distribution(generator);
}

[[nodiscard]] std::string WithId(std::string_view text, std::int32_t id) {
    std::string line;
    const auto placeholder = text.find("{0}");
    line.append(text.substr(0, placeholder)).append(std::to_string(id));
    line.append(text.substr(placeholder + 3));
    return line;
}

}  // namespace

class PendingTasksStore::Impl {
public:
    explicit Impl(std::int32_t lastId)
        : tag(Logging::LoggingUtils::UniqueTag("PendingTasksStore")),
          _lastId(static_cast<std::uint32_t>(lastId)) {
        Logger::LogWithTag(tag, WithId("start id={0}", lastId), ".ctor");
    }

    struct Entry {
        plat::TaskCompletionSource<std::any> completion{plat::TaskCreationOptions::None};
        bool resolved = false;  // a result is in, waiting for its waiter
        bool awaited = false;   // a waiter took the entry before its result came
    };

    const std::string tag;
    // Unsigned, so that counting past the largest int32 wraps instead of overflowing.
    std::atomic<std::uint32_t> _lastId;
    // Only touched under _mutex.
    std::map<std::int32_t, Entry> _pendingItems;
    AsyncLock _mutex{std::source_location::current()};
};

PendingTasksStore::PendingTasksStore() : PendingTasksStore(RandomStartId()) {}

PendingTasksStore::PendingTasksStore(std::int32_t lastId) : _impl(std::make_shared<Impl>(lastId)) {}

PendingTasksStore::~PendingTasksStore() = default;

const std::string& PendingTasksStore::Tag() const noexcept {
    return _impl->tag;
}

std::int32_t PendingTasksStore::GetNewTaskId() noexcept {
    return static_cast<std::int32_t>(_impl->_lastId.fetch_add(1, std::memory_order_relaxed) + 1U);
}

plat::Task<std::int32_t> PendingTasksStore::CreatePendingTask() {
    const auto impl = _impl;
    const auto id = GetNewTaskId();
    // Lambdas are named before the co_await: g++ 12 destroys the captures of a lambda written
    // inside a co_await expression twice.
    const auto add = [impl, id] {
        if (impl->_pendingItems.contains(id)) {
            throw plat::ArgumentException("An item with the same key has already been added.");
        }
        impl->_pendingItems.emplace(id, Impl::Entry{});
        Logger::LogWithTag(impl->tag, WithId("Added pending id {0} to list", id),
                           "CreatePendingTask");
    };
    co_await impl->_mutex.InvokeLocked(add, "CreatePendingTask");
    co_return id;
}

plat::Task<std::optional<plat::Task<std::any>>> PendingTasksStore::TakeForWait(std::int32_t id) {
    using Taken = std::optional<plat::Task<std::any>>;
    const auto impl = _impl;
    const auto take = [impl, id]() -> Taken {
        const auto it = impl->_pendingItems.find(id);
        if (it == impl->_pendingItems.end()) {
            return std::nullopt;
        }
        auto result = it->second.completion.GetTask();
        if (it->second.resolved) {
            impl->_pendingItems.erase(it);
            Logger::LogWithTag(impl->tag, WithId("Removed {0} from list", id), "WaitForTask");
        } else {
            it->second.awaited = true;
        }
        return result;
    };
    const auto taken = co_await impl->_mutex.InvokeWithResultLocked(take, Taken{}, "WaitForTask");
    if (!taken) {
        Logger::LogWithTag(level_enum::err, impl->tag,
                           WithId("Message id {0} no longer exists", id), "WaitForTask");
        co_return std::nullopt;
    }
    Logger::LogWithTag(impl->tag, WithId("Waiting for result for message {0}", id), "WaitForTask");
    co_return taken;
}

plat::Task<void> PendingTasksStore::Resolve(std::int32_t id, std::any result) {
    using Resolved = std::optional<plat::TaskCompletionSource<std::any>>;
    const auto impl = _impl;
    Logger::LogWithTag(impl->tag, WithId("Got result {0}", id), "ResolvePendingTask");
    const auto resolve = [impl, id, &result]() -> Resolved {
        const auto it = impl->_pendingItems.find(id);
        if (it == impl->_pendingItems.end() || it->second.resolved) {
            Logger::LogWithTag(level_enum::err, impl->tag, WithId("id {0} no longer exists", id),
                               "ResolvePendingTask");
            return std::nullopt;
        }
        if (!it->second.awaited) {
            // Nobody waits yet, so nothing resumes here; completing under the lock keeps a
            // CancelAll that follows from turning the result into a cancellation.
            it->second.resolved = true;
            (void)it->second.completion.TrySetResult(std::move(result));
            return std::nullopt;
        }
        auto found = it->second.completion;
        impl->_pendingItems.erase(it);
        Logger::LogWithTag(impl->tag, WithId("Removed {0} from list", id), "ResolvePendingTask");
        return found;
    };
    const auto completion =
        co_await impl->_mutex.InvokeWithResultLocked(resolve, Resolved{}, "ResolvePendingTask");
    // Outside the lock: a waiter without a context of its own resumes inside this call.
    if (completion) {
        (void)completion->TrySetResult(std::move(result));
    }
}

plat::Task<void> PendingTasksStore::DiscardPendingTask(std::int32_t id) {
    using Discarded = std::optional<plat::TaskCompletionSource<std::any>>;
    const auto impl = _impl;
    // The entry dies here, after the lock: a waiter it might have (none is expected) ends
    // canceled instead of hanging.
    const auto discard = [impl, id]() -> Discarded {
        const auto it = impl->_pendingItems.find(id);
        if (it == impl->_pendingItems.end()) {
            return std::nullopt;
        }
        auto entry = std::move(it->second.completion);
        impl->_pendingItems.erase(it);
        Logger::LogWithTag(impl->tag, WithId("Removed pending item {0} from list", id),
                           "DiscardPendingTask");
        return entry;
    };
    const auto discarded =
        co_await impl->_mutex.InvokeWithResultLocked(discard, Discarded{}, "DiscardPendingTask");
}

plat::Task<void> PendingTasksStore::CancelAll() {
    using Entries = std::vector<plat::TaskCompletionSource<std::any>>;
    const auto impl = _impl;
    Logger::LogFunctionWithTag(impl->tag, "CancelAll");
    // A result already in stays for its waiter: a peer that answers and then disconnects at
    // once has still answered.
    const auto takeAll = [impl]() -> Entries {
        Entries taken;
        std::erase_if(impl->_pendingItems, [&taken](const auto& item) {
            if (item.second.resolved) {
                return false;
            }
            taken.push_back(item.second.completion);
            return true;
        });
        return taken;
    };
    const auto entries =
        co_await impl->_mutex.InvokeWithResultLocked(takeAll, Entries{}, "CancelAll");
    for (const auto& entry : entries) {
        TaskCancellationExtensions::IgnoreUnawaitedTask(entry.GetTask());
        (void)entry.TrySetCanceled();
    }
}

}  // namespace Brindlewave::Tasks
