#pragma once

// The two rules that tie an activation of the worker to its persisted state.

#include <string>
#include <string_view>

#include "BackgroundWork/Settings/IBackgroundStateSettings.h"
#include "plat/appmodel/BackgroundTaskInstance.h"

namespace BackgroundWork {

inline constexpr std::string_view kUnknownTaskMessage = "which task is this?";

// The name an activation runs under: "AppCloseWorker" for any app-service activation (whatever
// its registration is called), else the name of the registration that fired ("" when it has
// none).
[[nodiscard]] std::string GetTaskName(const plat::appmodel::IBackgroundTaskInstance& taskInstance);

// Records that the task `taskName` started (true) or tore down (false). "AppCloseWorker" sets
// ActiveCloseTaskWorker; "StartupWorker" sets ActiveStartupTaskWorker and then clears
// ActiveCloseTaskWorker, whichever value it was given. Any other name throws plat::Exception
// "which task is this?" and writes nothing.
void SetTaskState(Settings::IBackgroundStateSettings& settings, std::string_view taskName,
                  bool active);

}  // namespace BackgroundWork
