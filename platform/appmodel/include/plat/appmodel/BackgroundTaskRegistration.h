#pragma once

// A background task the app registered: it persists across runs (in the platform's
// registrations store) until unregistered.

#include <exception>
#include <memory>
#include <string>

#include "plat/Event.h"
#include "plat/Guid.h"

namespace plat::appmodel {

class BackgroundTaskPlatform;

struct BackgroundTaskCompletedEventArgs {
    Guid InstanceId;
    // The failure that escaped the activation handler, if any.
    std::exception_ptr Failure;

    // Rethrows the handler's failure.
    void CheckResult() const {
        if (Failure) {
            std::rethrow_exception(Failure);
        }
    }
};

class BackgroundTaskRegistration {
public:
    using CompletedEvent =
        Event<const BackgroundTaskRegistration&, const BackgroundTaskCompletedEventArgs&>;

    BackgroundTaskRegistration(const BackgroundTaskRegistration&) = delete;
    BackgroundTaskRegistration& operator=(const BackgroundTaskRegistration&) = delete;

    [[nodiscard]] const std::string& Name() const noexcept { return name_; }
    [[nodiscard]] const Guid& TaskId() const noexcept { return task_id_; }

    // Removes the registration; with `cancelTask`, running instances get Canceled(Abort).
    // Instances already running still end and raise Completed here.
    void Unregister(bool cancelTask);

    // Raised on a platform thread each time an instance of this task ends.
    [[nodiscard]] CompletedEvent& Completed() noexcept { return completed_; }

private:
    friend class BackgroundTaskPlatform;
    BackgroundTaskRegistration(std::weak_ptr<BackgroundTaskPlatform> platform, std::string name,
                               Guid task_id)
        : platform_(std::move(platform)), name_(std::move(name)), task_id_(task_id) {}

    std::weak_ptr<BackgroundTaskPlatform> platform_;
    std::string name_;
    Guid task_id_;
    CompletedEvent completed_;
};

}  // namespace plat::appmodel
