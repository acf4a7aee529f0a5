#pragma once

// IBackgroundStateSettings over the app's local settings. An instance keeps nothing of its own:
// every getter reads the store and every setter writes it at once, so what the worker writes
// is seen by the window process (and survives restarts). A missing value reads as its default.
// Setters never throw (the local settings log a refused write and keep the old value).
//
// Threads: any; the store does its own locking, and each value is written on its own.

#include <cstdint>
#include <memory>
#include <string_view>

#include "BackgroundWork/Settings/IBackgroundStateSettings.h"
#include "Common/LocalSettings/ILocalSettings.h"

namespace BackgroundWork::Settings {

class BackgroundStateSettings final : public IBackgroundStateSettings {
public:
    static constexpr std::string_view kBackgroundTaskPidKey = "BackgroundTasks_bgtask_pid_Active";
    static constexpr std::string_view kActiveCloseTaskWorkerKey =
        "BackgroundTasks_AppCloseWorker_Active";
    static constexpr std::string_view kActiveStartupTaskWorkerKey =
        "BackgroundTasks_StartupWorker_Active";
    static constexpr std::int32_t kNoPid = -1;

    // Over the process's shared local settings (LocalSettings::Instance()).
    BackgroundStateSettings();
    // Over the given store (tests, or a second view of the same file).
    explicit BackgroundStateSettings(
        std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings);

    [[nodiscard]] bool ActiveStartupTaskWorker() override;
    void SetActiveStartupTaskWorker(bool value) override;
    [[nodiscard]] bool ActiveCloseTaskWorker() override;
    void SetActiveCloseTaskWorker(bool value) override;
    [[nodiscard]] std::int32_t BackgroundTaskPid() override;
    void SetBackgroundTaskPid(std::int32_t value) override;

private:
    std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings_;
};

}  // namespace BackgroundWork::Settings
