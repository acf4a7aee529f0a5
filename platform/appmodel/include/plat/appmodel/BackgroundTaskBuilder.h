#pragma once

// Describes a task and registers it with a background-task platform.

#include <memory>
#include <optional>
#include <string>

#include "plat/appmodel/BackgroundTaskRegistration.h"
#include "plat/appmodel/BackgroundTriggers.h"

namespace plat::appmodel {

class BackgroundTaskBuilder {
public:
    explicit BackgroundTaskBuilder(std::shared_ptr<BackgroundTaskPlatform> platform);

    void Name(std::string name) { name_ = std::move(name); }
    [[nodiscard]] const std::string& Name() const noexcept { return name_; }
    // The full type name of the task class the background task host runs; none for a task
    // the app's own process handles.
    void TaskEntryPoint(std::string entry_point) { entry_point_ = std::move(entry_point); }
    [[nodiscard]] const std::optional<std::string>& TaskEntryPoint() const noexcept {
        return entry_point_;
    }
    void SetTrigger(std::shared_ptr<IBackgroundTrigger> trigger) { trigger_ = std::move(trigger); }

    // The new registration, or null when the platform refused it. Throws ArgumentException
    // without a name, ArgumentNullException without a trigger, NotSupportedException for a
    // trigger kind the platform does not know, and the platform's own failures.
    std::shared_ptr<BackgroundTaskRegistration> Register();

private:
    std::shared_ptr<BackgroundTaskPlatform> platform_;
    std::string name_;
    std::optional<std::string> entry_point_;
    std::shared_ptr<IBackgroundTrigger> trigger_;
};

}  // namespace plat::appmodel
