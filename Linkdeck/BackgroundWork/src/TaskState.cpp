#include "BackgroundWork/TaskState.h"

#include <memory>

#include "BackgroundWork/Constants.h"
#include "plat/Exception.h"
#include "plat/appmodel/AppServiceConnection.h"
#include "plat/appmodel/BackgroundTaskRegistration.h"

namespace BackgroundWork {

std::string GetTaskName(const plat::appmodel::IBackgroundTaskInstance& taskInstance) {
    const auto details = taskInstance.TriggerDetails();
    if (std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(details)) {
        return std::string(Constants::AppCloseTaskName());
    }
    const auto registration = taskInstance.Task();
    return registration ? registration->Name() : std::string();
}

void SetTaskState(Settings::IBackgroundStateSettings& settings, std::string_view taskName,
                  bool active) {
    if (taskName == Constants::AppCloseTaskName()) {
        settings.SetActiveCloseTaskWorker(active);
    } else if (taskName == Constants::StartupTaskName()) {
        settings.SetActiveStartupTaskWorker(active);
        settings.SetActiveCloseTaskWorker(false);
    } else {
        throw plat::Exception(std::string(kUnknownTaskMessage));
    }
}

}  // namespace BackgroundWork
