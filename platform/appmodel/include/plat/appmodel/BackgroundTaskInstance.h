#pragma once

// One run of a registered background task, as its activation handler sees it.

#include <atomic>
#include <functional>
#include <memory>

#include "plat/Event.h"
#include "plat/Guid.h"
#include "plat/appmodel/BackgroundTaskTypes.h"
#include "plat/appmodel/BackgroundTriggers.h"

namespace plat::appmodel {

class BackgroundTaskRegistration;

// Keeps an instance running after its handler returned, until Complete().
class BackgroundTaskDeferral {
public:
    // `on_complete` runs on the first Complete() only, on the completing thread.
    explicit BackgroundTaskDeferral(std::function<void()> on_complete)
        : on_complete_(std::move(on_complete)) {}
    BackgroundTaskDeferral(const BackgroundTaskDeferral&) = delete;
    BackgroundTaskDeferral& operator=(const BackgroundTaskDeferral&) = delete;

    // Safe from any thread; later calls do nothing.
    void Complete() {
        if (!completed_.exchange(true)) {
            auto on_complete = std::move(on_complete_);
            if (on_complete) {
                on_complete();
            }
        }
    }
    [[nodiscard]] bool IsCompleted() const noexcept { return completed_.load(); }

private:
    std::atomic<bool> completed_{false};
    std::function<void()> on_complete_;
};

class IBackgroundTaskInstance {
public:
    using CanceledEvent = Event<const IBackgroundTaskInstance&, BackgroundTaskCancellationReason>;

    IBackgroundTaskInstance() = default;
    IBackgroundTaskInstance(const IBackgroundTaskInstance&) = delete;
    IBackgroundTaskInstance& operator=(const IBackgroundTaskInstance&) = delete;
    virtual ~IBackgroundTaskInstance() = default;

    [[nodiscard]] virtual Guid InstanceId() const = 0;
    // The registration this instance runs for.
    [[nodiscard]] virtual std::shared_ptr<BackgroundTaskRegistration> Task() const = 0;
    // Null for a system trigger.
    [[nodiscard]] virtual std::shared_ptr<const IBackgroundTriggerDetails> TriggerDetails()
        const = 0;
    // The instance ends when its handler has returned and every deferral is complete.
    [[nodiscard]] virtual std::shared_ptr<BackgroundTaskDeferral> GetDeferral() = 0;
    // Raised on a platform thread when the platform cancels the instance; the instance still
    // ends only when its deferrals are complete.
    [[nodiscard]] virtual CanceledEvent& Canceled() = 0;
};

}  // namespace plat::appmodel
