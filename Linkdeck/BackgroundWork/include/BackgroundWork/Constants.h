#pragma once

// The names of the two background worker tasks, shared by the window process (which registers
// and starts them) and the worker (which reports which of them is running).

#include <string_view>

namespace BackgroundWork {

class Constants {
public:
    Constants() = delete;

    // Started at user log-on, or on request of the window process.
    [[nodiscard]] static constexpr std::string_view StartupTaskName() noexcept {
        return "StartupWorker";
    }
    // Runs while the window is closed; also the name of every app-service activation.
    [[nodiscard]] static constexpr std::string_view AppCloseTaskName() noexcept {
        return "AppCloseWorker";
    }
};

}  // namespace BackgroundWork
