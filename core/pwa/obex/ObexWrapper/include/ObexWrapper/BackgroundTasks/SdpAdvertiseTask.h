#pragma once

// The background task that keeps a published service record alive: it holds its deferral
// until the platform cancels it.

#include <memory>
#include <mutex>

#include "plat/appmodel/BackgroundTaskInstance.h"

namespace ObexWrapper::BackgroundTasks {

class SdpAdvertiseTask final : public std::enable_shared_from_this<SdpAdvertiseTask> {
public:
    [[nodiscard]] static std::shared_ptr<SdpAdvertiseTask> Create();

    void Run(const std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>& taskInstance);

    struct Passkey {};
    explicit SdpAdvertiseTask(Passkey) {}

private:
    void OnCanceled();

    std::mutex _mutex;  // guards _deferral
    std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> _deferral;
};

}  // namespace ObexWrapper::BackgroundTasks
