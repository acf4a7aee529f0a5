/*
 * Sets up persistent logging, switches on the welcome toast indicator and launches the desktop
 * process with the preinstall argument. Run starts these steps as one detached coroutine, which
 * logs a failure and then completes the deferral.
 */
#include "BackgroundWork/Tasks/PreinstallTask.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckSession/DesktopProcess/DesktopProcessLauncher.h"
#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"
#include "LinkdeckSession/Log/LogLevelProvider.h"
#include "LinkdeckSession/Log/LoggerInitializer.h"
#include "LinkdeckSession/Notifications/WelcomeToast/WelcomeToast.h"

namespace BackgroundWork::Tasks {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using LinkdeckSession::DesktopProcess::DesktopProcessLauncher;
using LinkdeckSession::DesktopProcess::IDesktopProcessLauncher;

PreinstallTask::LogSetup PreinstallTask::PersistentLogSetup() {
    return [](const std::string& fileNamePrefix) {
        // These values stand if the provider leaves them untouched: logging off and private logs
        // disabled.
        level_enum level = level_enum::off;
        bool disablePrivateLogs = true;
        LinkdeckSession::Log::LogLevelProvider::GetPersistentLogSettings(level, disablePrivateLogs);
        LinkdeckSession::Log::LoggerInitializer::Init(level, disablePrivateLogs, fileNamePrefix);
    };
}

PreinstallTask::PreinstallTask(LogSetup logSetup,
                               std::shared_ptr<Brindlewave::LocalSettings::ILocalSettings> settings)
    : logSetup_(std::move(logSetup)), settings_(std::move(settings)) {}

void PreinstallTask::Run(const std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>& taskInstance) {
    // The deferral is taken before the coroutine starts and passed by value, so the coroutine's
    // frame owns it until Complete.
    plat::Detach(RunAsync(taskInstance->GetDeferral()));
}

plat::Task<void> PreinstallTask::RunAsync(std::shared_ptr<plat::appmodel::BackgroundTaskDeferral> deferral) {
    const auto self = shared_from_this();
    try {
        // An empty setup is skipped, and the other steps run without it.
        if (logSetup_) {
            logSetup_(std::string(kLogPrefix) + std::string(kLogName));
        }
        // The steps depend on order: a throw from the log setup or from here skips the launch.
        LinkdeckSession::Notifications::WelcomeToast::WelcomeToastIndicator(settings_).SetEnabled();
        const auto launcher = Brindlewave::DI::ClassContainer::Resolve<IDesktopProcessLauncher>();
        co_await launcher->LaunchAsync(std::string(DesktopProcessLauncher::PARAMETER_GROUPID_PREINSTALL));
    } catch (...) {
        Logger::Log(level_enum::err,
                    fmt::format("Exception!!! {0}",
                                Brindlewave::Errors::ExceptionUtils::ToStringNoStack(std::current_exception())),
                    "Run");
    }
    // Reached after success and after a logged failure alike, so the activation does not stay
    // open.
    deferral->Complete();
}

}  // namespace BackgroundWork::Tasks
