/*
 * Holds the deferral of one background task instance until the task is released or canceled. Both
 * ways end in CompleteBackgroundTask, which empties the held state under _lock and then completes
 * the deferral, directly or through a shared deferral with one share for each subscriber. _lock
 * covers the instance, its deferral and its token, while subscribers_mutex_ covers the handler
 * list; handlers run with neither held.
 */
#include "CommonUniversal/Background/BackgroundTaskKeeper.h"

#include <algorithm>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/TaskCombinators.h"

namespace Brindlewave::Background {

using plat::appmodel::BackgroundTaskCancellationReason;
using plat::appmodel::IBackgroundTaskInstance;
using UiCommon::level_enum;
using UiCommon::Logger;

BackgroundTaskKeeper::~BackgroundTaskKeeper() {
    // Still holding: stop listening, the instance may outlive us.
    if (_taskInstance) {
        _taskInstance->Canceled().Remove(_canceledToken);
    }
}

void BackgroundTaskKeeper::Keep(std::shared_ptr<IBackgroundTaskInstance> taskInstance) {
    Logger::LogFunction();
    if (!taskInstance) {
        throw plat::ArgumentNullException("There is no task instance to keep.");
    }
    const auto id = taskInstance->InstanceId();
    {
        // Tested before GetDeferral, so keeping the same instance twice takes no second deferral
        // that nothing would complete.
        std::lock_guard lock(_lock);
        if (_taskInstance && _taskInstance->InstanceId() == id) {
            Logger::Log(level_enum::warn, "already holding this task");
            return;
        }
    }
    auto deferral = taskInstance->GetDeferral();
    // CompleteBackgroundTask takes _lock itself, so it is called with the lock free, and another
    // Keep may fill the slot meanwhile; hence the loop. With A held, Keep(B) releases A on the
    // first pass and stores B on the second.
    for (;;) {
        {
            std::lock_guard lock(_lock);
            if (!_taskInstance) {
                _backgroundTaskDeferral = std::move(deferral);
                _taskInstance = taskInstance;
                // Subscribed under the lock: a cancellation racing this waits for the store
                // and then finds this instance held.
                _canceledToken = taskInstance->Canceled().Add(
                    [weak = weak_from_this(), id](const IBackgroundTaskInstance&,
                                                  BackgroundTaskCancellationReason reason) {
                        // The weak reference lets the keeper go away while the instance still
                        // holds the handler.
                        if (auto self = weak.lock()) {
                            self->OnTaskCanceled(id, reason);
                        }
                    });
                return;
            }
        }
        Logger::Log(level_enum::warn, "releasing previous task");
        CompleteBackgroundTask();
    }
}

plat::Task<void> BackgroundTaskKeeper::Release() {
    // The captured reference keeps the keeper alive until the release has run.
    return plat::Run([self = shared_from_this()] { self->CompleteBackgroundTask(); });
}

plat::Task<void> BackgroundTaskKeeper::Release(const plat::Guid& instanceId) {
    return plat::Run(
        [self = shared_from_this(), instanceId] { self->CompleteBackgroundTask(instanceId); });
}

void BackgroundTaskKeeper::OnTaskCanceled(const plat::Guid& instanceId,
                                          BackgroundTaskCancellationReason reason) {
    Logger::Log("reason=" + plat::appmodel::ToString(reason));
    // Passing the id matters when instances change: a late cancellation of A, with B now held,
    // matches nothing and leaves B alone.
    CompleteBackgroundTask(instanceId);
}

// Without an id it releases whatever is held, and does nothing if the slot is empty.
void BackgroundTaskKeeper::CompleteBackgroundTask(std::optional<plat::Guid> onlyIf) {
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> deferral;
    std::shared_ptr<IBackgroundTaskInstance> instance;
    plat::EventToken token;
    {
        std::lock_guard lock(_lock);
        if (onlyIf && (!_taskInstance || _taskInstance->InstanceId() != *onlyIf)) {
            return;  // a late cancellation of an instance released already
        }
        // Taken out under the lock, so of several racing callers one gets the deferral and it is
        // completed once.
        deferral = std::exchange(_backgroundTaskDeferral, nullptr);
        instance = std::exchange(_taskInstance, nullptr);
        token = std::exchange(_canceledToken, {});
    }
    if (instance) {
        // Done after _lock is let go, because the handler behind this token takes that lock too.
        instance->Canceled().Remove(token);
    }
    if (!deferral) {
        return;
    }
    // The share count and the calls below use the same copy, so they agree even if the list
    // changes meanwhile. A handler removed after this point is still called.
    const auto subscribers = SubscribersSnapshot();
    if (subscribers.empty()) {
        Logger::Log("completing deferral1");
        deferral->Complete();
        return;
    }
    auto shared = std::make_shared<BackgroundTaskKeeperDeferral>(
        [deferral] {
            Logger::Log("completing deferral", "CompleteBackgroundTask");
            deferral->Complete();
        },
        static_cast<std::int32_t>(subscribers.size()));
    for (const auto& subscriber : subscribers) {
        Logger::Log(fmt::format("notifying {0}", subscriber.token.value));
        try {
            (*subscriber.handler)(shared);
        } catch (...) {
            // Its share is completed for it, so the others still decide the end.
            Logger::Log(level_enum::warn,
                        "subscriber failed, ex=" +
                            Errors::ExceptionUtils::FormatException(std::current_exception()));
            shared->Complete();
        }
    }
}

plat::EventToken BackgroundTaskKeeper::ReleasingTask(ReleasingHandler handler) {
    if (!handler) {
        return {};
    }
    std::lock_guard lock(subscribers_mutex_);
    const plat::EventToken token{++last_token_};
    // Shared ownership keeps a handler alive for a snapshot in use, even when it is unsubscribed
    // during the notification.
    subscribers_.push_back({token, std::make_shared<const ReleasingHandler>(std::move(handler))});
    return token;
}

void BackgroundTaskKeeper::ReleasingTask(plat::EventToken token) {
    std::lock_guard lock(subscribers_mutex_);
    std::erase_if(subscribers_, [token](const Subscriber& s) { return s.token == token; });
}

std::vector<BackgroundTaskKeeper::Subscriber> BackgroundTaskKeeper::SubscribersSnapshot() const {
    std::lock_guard lock(subscribers_mutex_);
    return subscribers_;
}

}  // namespace Brindlewave::Background
