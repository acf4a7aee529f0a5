#pragma once

// What the startup worker does before its session starts: it waits the configured
// "StartupDelay" (whole seconds, so log-on is not slowed by the worker) and, in welcome-toast
// mode, shows the welcome toast when its schedule says so. Once the schedule has ended for
// good the toast mode is switched off and the startup task unregistered.
//
// One per startup activation. Threads: Init on the activation's flow; CancelWait from any
// thread, before, during or after Init (a cancelled handler stays cancelled). The delays run
// on the injected clock.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "CommonUniversal/Background/ITaskController.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "LinkdeckSession/Notifications/WelcomeToast/WelcomeToast.h"
#include "plat/Cancellation.h"
#include "plat/Clock.h"
#include "plat/Task.h"

namespace BackgroundWork {

class StartupHandler final {
public:
    static constexpr std::string_view kStartupDelayKey = "StartupDelay";
    static constexpr std::string_view kWelcomeToastDelayKey = "WelcomeToastDelay";

    struct Dependencies {
        // Each left null takes the process's own: the external configuration's instance, the
        // welcome-toast manager's instance, an indicator over the local settings, a task
        // controller over the background-task platform, the default clock.
        std::shared_ptr<LinkdeckPwa::WebObjects::Config::ExternalConfig> config;
        std::shared_ptr<LinkdeckSession::Notifications::WelcomeToast::WelcomeToastManager> toastManager;
        std::shared_ptr<LinkdeckSession::Notifications::WelcomeToast::WelcomeToastIndicator> toastIndicator;
        std::shared_ptr<Brindlewave::Background::ITaskController> taskController;
        std::shared_ptr<plat::IClock> clock;
    };

    explicit StartupHandler(Dependencies dependencies = {});

    // False when the start-up wait was cancelled (the worker should end), true otherwise.
    [[nodiscard]] plat::Task<bool> Init();
    // Shows the welcome toast when it is due (after "WelcomeToastDelay"), or ends the toast
    // mode and unregisters the startup task when its schedule has ended.
    [[nodiscard]] plat::Task<void> HandleWelcomeToast();
    // Waits `seconds` under the name `key`; false when cancelled.
    [[nodiscard]] plat::Task<bool> WaitAndContinue(std::string_view key, std::int32_t seconds);
    void CancelWait();

private:
    std::shared_ptr<LinkdeckPwa::WebObjects::Config::ExternalConfig> Config() const;

    const Dependencies dependencies_;
    plat::CancellationTokenSource cancellation_;
};

}  // namespace BackgroundWork
