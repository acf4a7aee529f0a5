#pragma once

// ITaskRegistrator over the task controller and the user's feature switches.
//
// The trigger tasks are in-process, so they reach the app's background activation; only the
// startup worker ("StartupWorker", registered for the pre-install) runs in the background
// task host. "Toast" and "PushTask" stay registered until UnregisterAllTriggerTasks;
// "InternetAvailable" and the hands-free tasks come with the window and go with
// UnregisterForegroundTasks.
//
// Preparing the task controller starts at construction. A failure there is logged and
// reported and goes no further, so WaitReady completes either way; registrations made then
// are declined by the controller. Every operation but the two Should* waits for it.
//
// Threads: any. An operation holds what it needs, so the registrator may go while one runs.
// A failing registration reaches the caller.

#include <functional>
#include <memory>
#include <string_view>

#include "CommonUniversal/Background/ITaskController.h"
#include "LinkdeckPwa/WebObjects/Config/ISettingsUpdater.h"
#include "LinkdeckUniversalClient/Background/HandsfreeTaskRegistrator.h"
#include "LinkdeckUniversalClient/Background/ITaskRegistrator.h"
#include "plat/Task.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckUniversalClient::Background {

class TaskRegistrator final : public ITaskRegistrator {
public:
    static constexpr std::string_view ToastTaskName = "Toast";
    static constexpr std::string_view PushTaskName = "PushTask";
    static constexpr std::string_view InternetAvailableTaskName = "InternetAvailable";
    // The source of the report when the task controller cannot be prepared.
    static constexpr std::string_view InitFailureSource = "TaskController";

    // Prepares the task controller (its InitAsync in production).
    using InitStep = std::function<plat::Task<void>()>;

    struct Services {
        std::shared_ptr<Brindlewave::Background::ITaskController> taskController;
        std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> features;
        std::shared_ptr<HandsfreeTaskRegistrator> handsfree;
        // The hands-free configuration's choice, handed to the hands-free registration.
        bool useCallApi = false;
    };

    TaskRegistrator(Services services, InitStep init);
    // A task controller of its own on the process's background-task platform; the feature
    // switches, the hands-free registrator and (with the build's Handsfree feature) the
    // hands-free configuration from the container.
    [[nodiscard]] static std::shared_ptr<TaskRegistrator> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<void> WaitReady() override;
    [[nodiscard]] plat::Task<void> RegisterForegroundTriggerTasks() override;
    [[nodiscard]] plat::Task<void> RegisterPreInstall() override;
    [[nodiscard]] plat::Task<void> RegisterToastTask() override;
    [[nodiscard]] plat::Task<void> RegisterCommonTriggerTasks() override;
    [[nodiscard]] plat::Task<bool> AreCommonTasksRegistered() override;
    // Sms, AppNotifications or WelcomeToast.
    [[nodiscard]] bool ShouldRegisterToastTasks() override;
    // AppNotifications or Sms.
    [[nodiscard]] bool ShouldRegisterPushTasks() override;
    [[nodiscard]] plat::Task<void> UnregisterAllTriggerTasks() override;
    [[nodiscard]] plat::Task<void> UnregisterForegroundTasks() override;

private:
    const Services services_;
    const plat::Task<void> ready_;
};

}  // namespace LinkdeckUniversalClient::Background
