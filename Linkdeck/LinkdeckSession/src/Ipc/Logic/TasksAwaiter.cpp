#include "LinkdeckSession/Ipc/Logic/TasksAwaiter.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckSession::Ipc::Logic {

using Brindlewave::UiCommon::Logger;

void TasksAwaiter::Add(plat::Task<void> task) {
    std::lock_guard lock(mutex_);
    _pendingProcessing.push_back(std::move(task));
}

void TasksAwaiter::Collect() {
    std::size_t removed = 0;
    {
        std::lock_guard lock(mutex_);
        removed = std::erase_if(_pendingProcessing,
                                [](const plat::Task<void>& task) { return task.IsCompleted(); });
    }
    for (std::size_t i = 0; i < removed; ++i) {
        Logger::Log("removing pending processing task");
    }
}

plat::Task<void> TasksAwaiter::WaitAll() {
    std::vector<plat::Task<void>> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = _pendingProcessing;
    }
    for (const auto& task : snapshot) {
        try {
            co_await task.ConfigureAwait(false);
        } catch (...) {
            Logger::Log(fmt::format("failed waiting for task: {0}",
                                    Brindlewave::Errors::ExceptionUtils::ToStringNoStack(
                                        std::current_exception())),
                        "WaitAll");
        }
    }
    std::lock_guard lock(mutex_);
    std::erase_if(_pendingProcessing, [&](const plat::Task<void>& task) {
        return std::any_of(snapshot.begin(), snapshot.end(),
                           [&](const plat::Task<void>& awaited) { return awaited == task; });
    });
}

std::size_t TasksAwaiter::Count() const {
    std::lock_guard lock(mutex_);
    return _pendingProcessing.size();
}

}  // namespace LinkdeckSession::Ipc::Logic
