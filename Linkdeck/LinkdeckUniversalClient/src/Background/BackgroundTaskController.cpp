#include "LinkdeckUniversalClient/Background/BackgroundTaskController.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "BackgroundWork/Constants.h"
#include "BackgroundWork/Settings/BackgroundStateSettings.h"
#include "Common/Ipc/IpcExtensions.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"

namespace LinkdeckUniversalClient::Background {

using BackgroundWork::Constants;
using Brindlewave::Ipc::IpcExtensions;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using LinkdeckPwa::Feature;
using plat::appmodel::ApplicationTriggerResult;

namespace {

std::string_view Bool(bool value) { return value ? "True" : "False"; }

}  // namespace

BackgroundTaskController::BackgroundTaskController(
    Key, std::shared_ptr<Brindlewave::Ipc::IIpcStreamPipe> ipcClient,
    std::shared_ptr<Brindlewave::Background::ITaskController> taskController,
    std::shared_ptr<BackgroundWork::Settings::IBackgroundStateSettings> settings,
    std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> settingsUpdater,
    std::shared_ptr<LinkdeckSession::LocalSettings::BuildConfigurationSettings> buildSettings)
    : _ipcClient(std::move(ipcClient)),
      _taskController(std::move(taskController)),
      _settings(std::move(settings)),
      _settingsUpdater(std::move(settingsUpdater)),
      _buildSettings(std::move(buildSettings)),
      _lock(std::source_location::current()) {}

std::shared_ptr<BackgroundTaskController> BackgroundTaskController::Make(
    std::shared_ptr<Brindlewave::Ipc::IIpcStreamPipe> ipcClient,
    std::shared_ptr<Brindlewave::Background::ITaskController> taskController,
    std::shared_ptr<BackgroundWork::Settings::IBackgroundStateSettings> settings,
    std::shared_ptr<LinkdeckPwa::WebObjects::Config::ISettingsUpdater> settingsUpdater,
    std::shared_ptr<LinkdeckSession::LocalSettings::BuildConfigurationSettings> buildSettings) {
    auto controller = std::make_shared<BackgroundTaskController>(
        Key{}, std::move(ipcClient), std::move(taskController), std::move(settings),
        settingsUpdater, std::move(buildSettings));
    std::weak_ptr<BackgroundTaskController> weak = controller;
    controller->_featureToken = settingsUpdater->add_FeatureStateChanged(
        [weak](Feature feature, LinkdeckPwa::WebObjects::Config::FeatureState) {
            if (auto self = weak.lock()) {
                self->SettingsUpdater_FeatureStateChanged(feature);
            }
        });
    return controller;
}

std::shared_ptr<BackgroundTaskController> BackgroundTaskController::Create(plat::ioc::Resolver& resolver) {
    return Make(resolver.Component<Brindlewave::Ipc::IIpcStreamPipe>("ipcClient"),
                resolver.Component<Brindlewave::Background::ITaskController>("taskController"),
                resolver.Component<BackgroundWork::Settings::IBackgroundStateSettings>("settings"),
                resolver.Component<LinkdeckPwa::WebObjects::Config::ISettingsUpdater>("settingsUpdater"));
}

BackgroundTaskController::~BackgroundTaskController() {
    _settingsUpdater->remove_FeatureStateChanged(_featureToken);
}

plat::Task<void> BackgroundTaskController::Start() {
    auto work = [self = shared_from_this()]() -> plat::Task<void> {
        auto internal = [self] { return self->StartInternal(); };
        (void)co_await plat::Run(internal);
    };
    return _lock.InvokeTaskLocked(std::move(work), "Start");
}

plat::Task<void> BackgroundTaskController::Send(plat::ValueSet message) {
    auto work = [self = shared_from_this(), message = std::move(message)] {
        auto internal = [self, message] { return self->SendInternal(message); };
        return plat::Run(internal);
    };
    return _lock.InvokeTaskLocked(std::move(work), "Send");
}

plat::Task<void> BackgroundTaskController::Stop() {
    auto work = [self = shared_from_this()] {
        auto internal = [self] { return self->StopInternal(); };
        return plat::Run(internal);
    };
    return _lock.InvokeTaskLocked(std::move(work), "Stop");
}

plat::Task<std::int32_t> BackgroundTaskController::GetProcessId() {
    auto work = [self = shared_from_this()] {
        auto internal = [self] { return self->GetProcessIdInternal(); };
        return plat::Run(internal);
    };
    return _lock.InvokeTaskWithResultLocked(std::move(work), BackgroundWork::Settings::BackgroundStateSettings::kNoPid,
                                            "GetProcessId");
}

plat::Task<bool> BackgroundTaskController::StartInternal() {
    Logger::Log("Start - Begin");
    const bool registered = co_await RegisterStartupTaskSafely();
    if (!registered) {
        co_return false;
    }
    if (!_settingsUpdater->IsFeatureEnabled(Feature::BackgroundWorker) || !_buildSettings->BackgroundApproved()) {
        Logger::Log("Background worker is disabled.");
        co_return false;
    }
    const std::string name(Constants::AppCloseTaskName());
    const auto trigger = co_await _taskController->RegisterAppTriggerTask<BackgroundWork::Tasks::BackgroundTask>(name);
    if (!trigger) {
        Logger::Log(level_enum::warn, "Failed registering task: " + name);
        co_return false;
    }
    const auto result = co_await trigger->RequestAsync();
    Logger::Log(fmt::format("Start - End: RequestAsync returned {0}", plat::appmodel::ToString(result)));
    co_return result == ApplicationTriggerResult::Allowed || result == ApplicationTriggerResult::CurrentlyRunning;
}

plat::Task<void> BackgroundTaskController::StopInternal() {
    Logger::Log("Stop - Begin");
    const std::string close(Constants::AppCloseTaskName());
    co_await HandleTaskDestruction(close, _settings->ActiveCloseTaskWorker());
    Logger::Log("Task: " + close + " Finished teardown");
    if (_settings->ActiveStartupTaskWorker()) {
        const std::string startup(Constants::StartupTaskName());
        co_await HandleTaskDestruction(startup, _settings->ActiveStartupTaskWorker());
        Logger::Log("Task: " + startup + " Finished teardown");
    }
    (void)co_await RegisterStartupTaskSafely();
    Logger::Log("Stop - End");
}

plat::Task<void> BackgroundTaskController::SendInternal(plat::ValueSet message) {
    Logger::Log("Send - Begin");
    const bool reachable = co_await VerifyCommunicationState(true);
    if (!reachable) {
        Logger::Log("Send - End: Cannot verify communication state.");
        co_return;
    }
    co_await IpcExtensions::SendMessageSafe(_ipcClient, std::move(message));
    Logger::Log("Send - End");
}

plat::Task<bool> BackgroundTaskController::VerifyCommunicationState(bool restart) {
    const bool closeActive =
        co_await IsTaskActive(_settings->ActiveCloseTaskWorker(), std::string(Constants::AppCloseTaskName()));
    const bool startupActive =
        co_await IsTaskActive(_settings->ActiveStartupTaskWorker(), std::string(Constants::StartupTaskName()));
    if (closeActive || startupActive) {
        Logger::Log("Seems that at least one task APPEARS to be active - but let's verify we have pipe comm.");
        const bool available = co_await _ipcClient->WaitAvailable();
        if (available) {
            co_return true;
        }
        Logger::Log("Pipe is not available.");
    }
    _settings->SetActiveCloseTaskWorker(false);
    _settings->SetActiveStartupTaskWorker(false);
    if (!restart) {
        Logger::Log("NOT Restarting bg task");
        co_return false;
    }
    Logger::Log("Restarting bg task");
    co_await StopInternal();
    co_return co_await StartInternal();
}

plat::Task<bool> BackgroundTaskController::IsTaskActive(bool active, std::string taskName) {
    const bool registered = co_await _taskController->IsRegistered(taskName);
    if (active && registered) {
        co_return true;
    }
    Logger::Log(fmt::format("inactive state detected. active: {0}", Bool(active)) +
                    fmt::format(" registered: {0}, task name: {1}", Bool(registered), taskName),
                "IsTaskActive");
    co_return false;
}

plat::Task<void> BackgroundTaskController::HandleTaskDestruction(std::string taskName, bool active) {
    bool running = co_await IsTaskActive(active, taskName);
    if (running) {
        running = co_await VerifyCommunicationState(false);
    }
    if (!running) {
        Logger::Log("Task: " + taskName + " isn't running right now, just unregister.");
        co_await _taskController->UnregisterTask(taskName);
        co_return;
    }
    Logger::Log("Task: " + taskName + " IS running right now, unregister and wait for it.");
    // No limit: the platform ends a worker that ignores its cancellation, so the wait ends.
    const bool ended = co_await _taskController->UnregisterTaskAndWait(taskName, 0);
    if (ended) {
        Logger::Log("Task: " + taskName + " finished teardown");
    } else {
        Logger::Log(level_enum::warn, "BG task not terminated");
    }
}

plat::Task<bool> BackgroundTaskController::RegisterStartupTaskSafely() {
    try {
        co_return co_await RegisterStartupTaskUnguarded();
    } catch (const std::exception& e) {
        Logger::Log(level_enum::err, std::string("Exception: ") + e.what());
    }
    co_return false;
}

plat::Task<bool> BackgroundTaskController::RegisterStartupTaskUnguarded() {
    const bool wanted = _settingsUpdater->IsFeatureEnabled(Feature::Startup) && _buildSettings->StartupApproved();
    const std::string name(Constants::StartupTaskName());
    const bool registered = co_await _taskController->IsRegistered(name);
    if (registered && wanted) {
        Logger::Log("Task seems already registered.");
        co_return true;
    }
    if (registered) {
        co_await HandleTaskDestruction(name, _settings->ActiveStartupTaskWorker());
        Logger::Log("Task: " + name + " is unregistered");
        co_return true;
    }
    if (!wanted) {
        co_return true;
    }
    Logger::Log("Registering task..");
    co_return co_await _taskController->RegisterStartupTask<BackgroundWork::Tasks::BackgroundTask>(name);
}

plat::Task<std::int32_t> BackgroundTaskController::GetProcessIdInternal() {
    const std::int32_t pid = _settings->BackgroundTaskPid();
    if (pid == BackgroundWork::Settings::BackgroundStateSettings::kNoPid) {
        Logger::Log("No process Id.");
        throw plat::Exception(std::string(kNoProcessId));
    }
    co_return pid;
}

plat::Task<void> BackgroundTaskController::OnStartupChanged() {
    auto work = [self = shared_from_this()]() -> plat::Task<void> {
        auto internal = [self] { return self->RegisterStartupTaskSafely(); };
        (void)co_await plat::Run(internal);
    };
    return _lock.InvokeTaskLocked(std::move(work), "OnStartupChanged");
}

void BackgroundTaskController::SettingsUpdater_FeatureStateChanged(Feature feature) {
    if (feature != Feature::Startup) {
        return;
    }
    plat::Detach(OnStartupChanged());
}

}  // namespace LinkdeckUniversalClient::Background
