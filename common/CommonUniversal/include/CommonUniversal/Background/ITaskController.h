#pragma once

// Registers, looks up and unregisters the app's background tasks by name.
//
// A task is in-process (no entry point: the app's own process handles it) or out-of-process
// (the entry point is the full dotted type name of the task class the background task host
// runs; the <T> forms take it from plat::ioc::TypeName<T>()). Every operation completes later;
// registration failures are logged and reported as false or null, never thrown.

#include <memory>
#include <string>

#include "plat/Task.h"
#include "plat/appmodel/BackgroundTriggers.h"
#include "plat/ioc/TypeName.h"

namespace Brindlewave::Background {

class ITaskController {
public:
    ITaskController() = default;
    ITaskController(const ITaskController&) = delete;
    ITaskController& operator=(const ITaskController&) = delete;
    virtual ~ITaskController() = default;

    // Out-of-process, fired by the app on demand: the trigger, or null.
    template <typename T>
    [[nodiscard]] plat::Task<std::shared_ptr<plat::appmodel::ApplicationTrigger>>
    RegisterAppTriggerTask(std::string name) {
        return RegisterOutOfProcAppTriggerTask(std::move(name), plat::ioc::TypeName<T>());
    }
    // Out-of-process, on a repeating system trigger of `type`.
    template <typename T>
    [[nodiscard]] plat::Task<bool> RegisterSystemTriggerTask(plat::appmodel::SystemTriggerType type,
                                                             std::string name) {
        return RegisterOutOfProcSystemTriggerTask(type, std::move(name), plat::ioc::TypeName<T>());
    }
    // Out-of-process, on `trigger`.
    template <typename T>
    [[nodiscard]] plat::Task<bool> RegisterTriggerTask(
        std::shared_ptr<plat::appmodel::IBackgroundTrigger> trigger, std::string name) {
        return RegisterOutOfProcTriggerTask(std::move(trigger), std::move(name),
                                            plat::ioc::TypeName<T>());
    }
    // Out-of-process, when the user's session connects.
    template <typename T>
    [[nodiscard]] plat::Task<bool> RegisterStartupTask(std::string taskName) {
        return RegisterSystemTriggerTask<T>(plat::appmodel::SystemTriggerType::SessionConnected,
                                            std::move(taskName));
    }

    // In-process, on `trigger`.
    [[nodiscard]] virtual plat::Task<bool> RegisterTriggerTask(
        std::shared_ptr<plat::appmodel::IBackgroundTrigger> trigger, std::string name) = 0;
    // Unregisters the task, canceling a running instance.
    [[nodiscard]] virtual plat::Task<void> UnregisterTask(std::string name) = 0;
    // Unregisters the task, canceling a running instance, and waits for that instance to end:
    // true when it did (or there was no such task). With `timeoutSeconds` > 0 it waits exactly
    // that long and then answers whether the end came; with 0 or less it waits without limit.
    [[nodiscard]] virtual plat::Task<bool> UnregisterTaskAndWait(std::string name,
                                                                 int timeoutSeconds) = 0;
    [[nodiscard]] virtual plat::Task<bool> IsRegistered(std::string name) = 0;

protected:
    [[nodiscard]] virtual plat::Task<std::shared_ptr<plat::appmodel::ApplicationTrigger>>
    RegisterOutOfProcAppTriggerTask(std::string name, std::string entryPoint) = 0;
    [[nodiscard]] virtual plat::Task<bool> RegisterOutOfProcSystemTriggerTask(
        plat::appmodel::SystemTriggerType type, std::string name, std::string entryPoint) = 0;
    [[nodiscard]] virtual plat::Task<bool> RegisterOutOfProcTriggerTask(
        std::shared_ptr<plat::appmodel::IBackgroundTrigger> trigger, std::string name,
        std::string entryPoint) = 0;
};

}  // namespace Brindlewave::Background
