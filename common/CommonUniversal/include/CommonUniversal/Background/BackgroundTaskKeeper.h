#pragma once

// Keeps one background task instance alive (holds its platform deferral) until the session
// releases it or the platform cancels it. Before the deferral completes, every ReleasingTask
// subscriber gets a shared BackgroundTaskKeeperDeferral, and the platform deferral completes
// only when each has completed its share.
//
// Threads: any. Keep runs on the caller's thread (releasing a previously kept instance inline
// there); Release runs the release on a pool thread; a cancellation arrives on a platform
// thread. `_lock` guards the kept instance and its deferral and is never held while
// subscribers are notified or a deferral completes. A keeper must be owned by a shared_ptr
// (the container makes it so): the cancellation handler holds it weakly.

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "CommonUniversal/Background/BackgroundTaskKeeperDeferral.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/appmodel/BackgroundTaskInstance.h"

namespace Brindlewave::Background {

class BackgroundTaskKeeper final : public std::enable_shared_from_this<BackgroundTaskKeeper> {
public:
    using ReleasingHandler = std::function<void(std::shared_ptr<BackgroundTaskKeeperDeferral>)>;

    BackgroundTaskKeeper() = default;
    BackgroundTaskKeeper(const BackgroundTaskKeeper&) = delete;
    BackgroundTaskKeeper& operator=(const BackgroundTaskKeeper&) = delete;
    ~BackgroundTaskKeeper();

    // Holds `taskInstance` (taking a deferral of it). The instance already held is ignored
    // ("already holding this task"); another one held is released first, its subscribers
    // notified, before the new one is stored.
    void Keep(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> taskInstance);

    // Releases the held instance on a pool thread; completes when that has run. Nothing held:
    // nothing happens.
    [[nodiscard]] plat::Task<void> Release();
    // The same, only when the held instance is still `instanceId` when the release runs: for
    // a holder whose reason to release concerns one particular task.
    [[nodiscard]] plat::Task<void> Release(const plat::Guid& instanceId);

    // ReleasingTask subscription. Subscribers are called in subscription order with one
    // shared deferral and must Complete (or Dispose) it once.
    plat::EventToken ReleasingTask(ReleasingHandler handler);
    void ReleasingTask(plat::EventToken token);

private:
    struct Subscriber {
        plat::EventToken token;
        std::shared_ptr<const ReleasingHandler> handler;
    };

    void OnTaskCanceled(const plat::Guid& instanceId,
                        plat::appmodel::BackgroundTaskCancellationReason reason);
    // Releases what is held; with `onlyIf`, only when that instance is the one held.
    void CompleteBackgroundTask(std::optional<plat::Guid> onlyIf = std::nullopt);
    [[nodiscard]] std::vector<Subscriber> SubscribersSnapshot() const;

    mutable std::mutex _lock;
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> _backgroundTaskDeferral;
    std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> _taskInstance;
    plat::EventToken _canceledToken;

    mutable std::mutex subscribers_mutex_;
    std::vector<Subscriber> subscribers_;
    std::int64_t last_token_ = 0;
};

}  // namespace Brindlewave::Background
