#include "BackgroundWork/Settings/BackgroundStateSettings.h"

#include "Common/LocalSettings/LocalSettings.h"

namespace BackgroundWork::Settings {

BackgroundStateSettings::BackgroundStateSettings()
    : BackgroundStateSettings(Brindlewave::LocalSettings::LocalSettings::Instance()) {}

BackgroundStateSettings::BackgroundStateSettings(
    std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings)
    : settings_(std::move(settings)) {}

bool BackgroundStateSettings::ActiveStartupTaskWorker() {
    return settings_->Get<bool>(kActiveStartupTaskWorkerKey, false);
}

void BackgroundStateSettings::SetActiveStartupTaskWorker(bool value) {
    settings_->Set<bool>(kActiveStartupTaskWorkerKey, value);
}

bool BackgroundStateSettings::ActiveCloseTaskWorker() {
    return settings_->Get<bool>(kActiveCloseTaskWorkerKey, false);
}

void BackgroundStateSettings::SetActiveCloseTaskWorker(bool value) {
    settings_->Set<bool>(kActiveCloseTaskWorkerKey, value);
}

std::int32_t BackgroundStateSettings::BackgroundTaskPid() {
    return settings_->Get<std::int32_t>(kBackgroundTaskPidKey, kNoPid);
}

void BackgroundStateSettings::SetBackgroundTaskPid(std::int32_t value) {
    settings_->Set<std::int32_t>(kBackgroundTaskPidKey, value);
}

}  // namespace BackgroundWork::Settings
