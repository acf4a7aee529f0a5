#pragma once

// Which background worker is alive, and in which process: written by the worker, read (and
// possibly reset) by the window process. The values are hints; readers check them against the
// background-task pipe before trusting them.

#include <cstdint>

namespace BackgroundWork::Settings {

class IBackgroundStateSettings {
public:
    IBackgroundStateSettings() = default;
    IBackgroundStateSettings(const IBackgroundStateSettings&) = delete;
    IBackgroundStateSettings& operator=(const IBackgroundStateSettings&) = delete;
    virtual ~IBackgroundStateSettings() = default;

    // False until written.
    [[nodiscard]] virtual bool ActiveStartupTaskWorker() = 0;
    virtual void SetActiveStartupTaskWorker(bool value) = 0;
    // False until written.
    [[nodiscard]] virtual bool ActiveCloseTaskWorker() = 0;
    virtual void SetActiveCloseTaskWorker(bool value) = 0;
    // The background task host's process id; -1 until written.
    [[nodiscard]] virtual std::int32_t BackgroundTaskPid() = 0;
    virtual void SetBackgroundTaskPid(std::int32_t value) = 0;
};

}  // namespace BackgroundWork::Settings
