#pragma once

// The three phone-call trigger tasks of hands-free calling. They run in the window process
// (in-process tasks), so a call reaches the app's background activation.
//
// Threads: any. An operation holds what it needs, so the registrator may go while one runs.
// A registration the task controller declines comes back as false and is left at that (the
// controller logs it); an exception it throws reaches the caller.

#include <memory>
#include <string_view>

#include "CommonUniversal/Background/ITaskController.h"
#include "LinkdeckUniversalClient/Background/IHandsfreeTaskRegistrator.h"
#include "plat/Task.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckUniversalClient::Background {

class HandsfreeTaskRegistrator final : public IHandsfreeTaskRegistrator {
public:
    static constexpr std::string_view CallOriginLookupTaskName = "CallOriginLookupTaskName";
    static constexpr std::string_view CallIncomingTaskName = "CallIncomingTaskName";
    static constexpr std::string_view CallDismissedTaskName = "CallDismissedTaskName";

    explicit HandsfreeTaskRegistrator(
        std::shared_ptr<Brindlewave::Background::ITaskController> taskController);
    // Over a task controller of its own on the process's background-task platform.
    [[nodiscard]] static std::shared_ptr<HandsfreeTaskRegistrator> Create(plat::ioc::Resolver&);

    // Where this Windows build has no phone triggers: only a warning, nothing is registered or
    // unregistered. Else the three tasks are unregistered, then registered anew (origin
    // lookup, incoming call, dismissed call), each on a repeating trigger. `useCallApi` (the
    // hands-free configuration's choice) changes nothing here.
    [[nodiscard]] plat::Task<void> RegisterHandsfreeTasks(bool useCallApi) override;
    [[nodiscard]] plat::Task<void> UnregisterHandsfreeTasks();
    // Whether the incoming-call and the origin-lookup tasks are both registered.
    [[nodiscard]] plat::Task<bool> AreHandsfreeTasksRegistered();

private:
    const std::shared_ptr<Brindlewave::Background::ITaskController> taskController_;
};

}  // namespace LinkdeckUniversalClient::Background
