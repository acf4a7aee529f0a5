#pragma once

// The background task the platform runs once after the package was installed for the user
// ahead of time: it sets up the log ("background.preinstall"), arms the welcome toast and
// starts the desktop companion with the "preinstall" group (the launcher is resolved from the
// process's container). Every failure is logged and swallowed; the deferral completes on
// every path.
//
// Threads: Run on the activation's thread; the work continues where the launch completes.
// Own it by a std::shared_ptr (its work holds it).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Common/LocalSettings/ILocalSettings.h"
#include "plat/Task.h"
#include "plat/appmodel/BackgroundTaskInstance.h"

namespace BackgroundWork::Tasks {

class PreinstallTask final : public std::enable_shared_from_this<PreinstallTask> {
public:
    // Sets up the process's log under the given file-name prefix.
    using LogSetup = std::function<void(const std::string& fileNamePrefix)>;

    static constexpr std::string_view kLogPrefix = "background.";
    static constexpr std::string_view kLogName = "preinstall";

    // The persistent log settings through LoggerInitializer.
    [[nodiscard]] static LogSetup PersistentLogSetup();

    // `settings`: where the welcome toast's switch is kept (null: the process's local
    // settings).
    explicit PreinstallTask(LogSetup logSetup = PersistentLogSetup(),
                            std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings = {});

    // Takes the deferral and starts the work; returns at once.
    void Run(const std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>& taskInstance);

private:
    plat::Task<void> RunAsync(std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> deferral);

    const LogSetup logSetup_;
    const std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings_;
};

}  // namespace BackgroundWork::Tasks
