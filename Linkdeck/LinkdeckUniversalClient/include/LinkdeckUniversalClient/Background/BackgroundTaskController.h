#pragma once

// The window process's control of the two background workers of the background task host: the
// app-close worker, started on demand through an application trigger, and the startup worker,
// kept registered as a startup task while the user allows it. The shared worker state (two
// "active" flags and the worker's process id) is a hint written by the worker: a worker counts
// as alive only when its flag is set, the platform still lists its registration and the
// background-task pipe answers; stale flags are cleared here.
//
// Every public operation (and a change of the Startup feature) takes the controller's lock
// under its own name, in arrival order, runs its work on the thread pool and releases the lock
// also when the work fails. The internal steps and RegisterStartupTaskSafely never take it:
// a restart from inside Send calls the internal stop and start.
//
// Threads: any. Own it by a std::shared_ptr (Make): queued work holds it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "BackgroundWork/Settings/IBackgroundStateSettings.h"
#include "Common/Ipc/IIpcStreamPipe.h"
#include "Common/Tasks/AsyncLock.h"
#include "CommonUniversal/Background/ITaskController.h"
#include "LinkdeckPwa/WebObjects/Config/ISettingsUpdater.h"
#include "LinkdeckSession/Background/IBackgroundTaskController.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"
#include "plat/Event.h"
#include "plat/ioc/Resolver.h"

namespace BackgroundWork::Tasks {
// The background task host's entry point of both workers.
class BackgroundTask;
}  // namespace BackgroundWork::Tasks

namespace LinkdeckUniversalClient::Background {

class BackgroundTaskController final
    : public LinkdeckSession::Background::IBackgroundTaskController,
      public std::enable_shared_from_this<BackgroundTaskController> {
public:
    static constexpr std::string_view kNoProcessId = "no process id";

    // Subscribes to the updater's feature changes (held weakly).
    [[nodiscard]] static std::shared_ptr<BackgroundTaskController> Make(
        std::shared_ptr<Brindlewave::Ipc::IIpcStreamPipe> ipcClient,
        std::shared_ptr<Brindlewave::Background::ITaskController> taskController,
        std::shared_ptr<BackgroundWork::Settings::IBackgroundStateSettings> settings,
        std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> settingsUpdater,
        std::shared_ptr<LinkdeckSession::LocalSettings::BuildConfigurationSettings> buildSettings =
            LinkdeckSession::LocalSettings::BuildConfigurationSettings::Instance());
    // For the container: takes "ipcClient", "taskController", "settings" and "settingsUpdater".
    [[nodiscard]] static std::shared_ptr<BackgroundTaskController> Create(plat::ioc::Resolver& resolver);

    ~BackgroundTaskController() override;
    BackgroundTaskController(const BackgroundTaskController&) = delete;
    BackgroundTaskController& operator=(const BackgroundTaskController&) = delete;

    [[nodiscard]] plat::Task<void> Start() override;
    // Sends only after the worker proved reachable, restarting it once when it did not; what
    // still cannot be delivered is dropped with a log line.
    [[nodiscard]] plat::Task<void> Send(plat::ValueSet message) override;
    [[nodiscard]] plat::Task<void> Stop() override;
    [[nodiscard]] plat::Task<std::int32_t> GetProcessId() override;
    // Never fails: a failure of the task controller is logged ("Exception: <text>") and gives
    // false.
    [[nodiscard]] plat::Task<bool> RegisterStartupTaskSafely() override;

    // Whether a worker is reachable; when not, both flags are cleared and, with `restart`, the
    // workers are stopped and the app-close worker started (the start's outcome is the answer).
    // Takes no lock: it is a step of Send and Stop, open for tests.
    [[nodiscard]] plat::Task<bool> VerifyCommunicationState(bool restart);

private:
    struct Key {};

public:
    BackgroundTaskController(Key, std::shared_ptr<Brindlewave::Ipc::IIpcStreamPipe> ipcClient,
                             std::shared_ptr<Brindlewave::Background::ITaskController> taskController,
                             std::shared_ptr<BackgroundWork::Settings::IBackgroundStateSettings> settings,
                             std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> settingsUpdater,
                             std::shared_ptr<LinkdeckSession::LocalSettings::BuildConfigurationSettings> buildSettings);

private:
    [[nodiscard]] plat::Task<bool> StartInternal();
    [[nodiscard]] plat::Task<void> StopInternal();
    [[nodiscard]] plat::Task<void> SendInternal(plat::ValueSet message);
    [[nodiscard]] plat::Task<std::int32_t> GetProcessIdInternal();
    [[nodiscard]] plat::Task<bool> IsTaskActive(bool active, std::string taskName);
    [[nodiscard]] plat::Task<void> HandleTaskDestruction(std::string taskName, bool active);
    [[nodiscard]] plat::Task<bool> RegisterStartupTaskUnguarded();
    [[nodiscard]] plat::Task<void> OnStartupChanged();
    void SettingsUpdater_FeatureStateChanged(LinkdeckPwa::Feature feature);

    const std::shared_ptr<Brindlewave::Ipc::IIpcStreamPipe> _ipcClient;
    const std::shared_ptr<Brindlewave::Background::ITaskController> _taskController;
    const std::shared_ptr<BackgroundWork::Settings::IBackgroundStateSettings> _settings;
    const std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> _settingsUpdater;
    const std::shared_ptr<LinkdeckSession::LocalSettings::BuildConfigurationSettings> _buildSettings;
    Brindlewave::Tasks::AsyncLock _lock;
    plat::EventToken _featureToken{};
};

}  // namespace LinkdeckUniversalClient::Background
