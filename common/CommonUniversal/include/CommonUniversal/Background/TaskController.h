#pragma once

// ITaskController over the background-task platform.
//
// Nothing is registered before InitAsync has been granted background access; the "initialized"
// flag lives on the platform object, so it is process-wide in production (one platform) and
// fresh for every test's platform. Registrations are looked up afresh on every call, on a
// pool thread. No lock spans IsRegistered and the registration that follows it: two
// concurrent registrations of one name may both pass the check, so each name is registered
// from one place. Time-outs run on the given clock.

#include <memory>
#include <optional>
#include <string>

#include "CommonUniversal/Background/ITaskController.h"
#include "plat/Clock.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"

namespace Brindlewave::Background {

class TaskController final : public ITaskController {
public:
    TaskController();
    TaskController(std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform,
                   std::shared_ptr<plat::IClock> clock);

    // Asks for background access once. Fails with a plat::Exception "No permission to run in
    // the background. Access=<status>" for Unspecified, Denied, DeniedBySystemPolicy and
    // DeniedByUser; every other answer initializes.
    [[nodiscard]] plat::Task<void> InitAsync();

    // The first registration named exactly `taskName`, or null.
    [[nodiscard]] plat::Task<std::shared_ptr<plat::appmodel::BackgroundTaskRegistration>>
    GetTaskRegistration(std::string taskName);

    [[nodiscard]] plat::appmodel::BackgroundTaskBuilder CreateInProcTaskBuilder(
        const std::string& taskName);
    [[nodiscard]] plat::appmodel::BackgroundTaskBuilder CreateOutProcTaskBuilder(
        const std::string& taskName, const std::string& entryPoint);

    [[nodiscard]] plat::Task<bool> RegisterTriggerTask(
        std::shared_ptr<plat::appmodel::IBackgroundTrigger> trigger, std::string name) override;
    [[nodiscard]] plat::Task<void> UnregisterTask(std::string name) override;
    [[nodiscard]] plat::Task<bool> UnregisterTaskAndWait(std::string name,
                                                         int timeoutSeconds) override;
    [[nodiscard]] plat::Task<bool> IsRegistered(std::string name) override;

    using ITaskController::RegisterTriggerTask;

protected:
    [[nodiscard]] plat::Task<std::shared_ptr<plat::appmodel::ApplicationTrigger>>
    RegisterOutOfProcAppTriggerTask(std::string name, std::string entryPoint) override;
    [[nodiscard]] plat::Task<bool> RegisterOutOfProcSystemTriggerTask(
        plat::appmodel::SystemTriggerType type, std::string name, std::string entryPoint) override;
    [[nodiscard]] plat::Task<bool> RegisterOutOfProcTriggerTask(
        std::shared_ptr<plat::appmodel::IBackgroundTrigger> trigger, std::string name,
        std::string entryPoint) override;

private:
    // Every register operation ends here: the trigger when registered, else null.
    [[nodiscard]] plat::Task<std::shared_ptr<plat::appmodel::IBackgroundTrigger>>
    RegisterTriggerTaskInternal(std::shared_ptr<plat::appmodel::IBackgroundTrigger> trigger,
                                std::string name, std::optional<std::string> entryPoint);

    std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform_;
    std::shared_ptr<plat::IClock> clock_;
};

}  // namespace Brindlewave::Background
