#include "BackgroundWork/StartupHandler.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "BackgroundWork/Constants.h"
#include "Common/Logging/Logger.h"
#include "CommonUniversal/Background/TaskController.h"
#include "plat/Exception.h"

namespace BackgroundWork {
namespace {

using Brindlewave::UiCommon::Logger;
using LinkdeckSession::Notifications::WelcomeToast::WelcomeToastIndicator;
using LinkdeckSession::Notifications::WelcomeToast::WelcomeToastManager;

StartupHandler::Dependencies WithDefaults(StartupHandler::Dependencies dependencies) {
    if (!dependencies.toastManager) {
        dependencies.toastManager = WelcomeToastManager::Instance();
    }
    if (!dependencies.toastIndicator) {
        dependencies.toastIndicator = std::make_shared<WelcomeToastIndicator>();
    }
    if (!dependencies.taskController) {
        dependencies.taskController = std::make_shared<Brindlewave::Background::TaskController>();
    }
    if (!dependencies.clock) {
        dependencies.clock = plat::DefaultClock();
    }
    return dependencies;
}

}  // namespace

StartupHandler::StartupHandler(Dependencies dependencies) : dependencies_(WithDefaults(std::move(dependencies))) {}

std::shared_ptr<LinkdeckPwa::WebObjects::Config::ExternalConfig> StartupHandler::Config() const {
    // Read at each use: the configuration is loaded after the handler is made.
    return dependencies_.config ? dependencies_.config
                                : LinkdeckPwa::WebObjects::Config::ExternalConfig::GetInstance();
}

plat::Task<bool> StartupHandler::Init() {
    Logger::LogFunction("Init");
    const bool waited = co_await WaitAndContinue(kStartupDelayKey, Config()->StartupDelay());
    if (!waited) {
        co_return false;
    }
    if (dependencies_.toastIndicator->IsEnabled()) {
        co_await HandleWelcomeToast();
    }
    co_return true;
}

plat::Task<void> StartupHandler::HandleWelcomeToast() {
    bool neverAgain = false;
    if (dependencies_.toastManager->ShouldShow(neverAgain)) {
        Logger::Log("Welcome toast mode", "HandleWelcomeToast");
        const bool waited = co_await WaitAndContinue(kWelcomeToastDelayKey, Config()->WelcomeToastDelay());
        if (waited) {
            co_await dependencies_.toastManager->Show();
        }
        co_return;
    }
    if (neverAgain) {
        dependencies_.toastIndicator->Disable();
        Logger::Log("removing startup task " + std::string(Constants::StartupTaskName()), "HandleWelcomeToast");
        co_await dependencies_.taskController->UnregisterTask(std::string(Constants::StartupTaskName()));
    }
}

plat::Task<bool> StartupHandler::WaitAndContinue(std::string_view key, std::int32_t seconds) {
    constexpr const char* kMember = "WaitAndContinue";
    Logger::Log(fmt::format("{0}={1}. Starting to wait", key, seconds), kMember);
    bool cancelled = false;
    try {
        co_await dependencies_.clock->Delay(std::chrono::seconds(seconds), cancellation_.Token());
    } catch (const plat::OperationCanceledException&) {
        cancelled = true;
    }
    // A cancellation that lands as the delay ends still counts: the worker is leaving.
    if (cancelled || cancellation_.IsCancellationRequested()) {
        Logger::Log("Cancelled", kMember);
        co_return false;
    }
    Logger::Log("Finished waiting, continue", kMember);
    co_return true;
}

void StartupHandler::CancelWait() {
    cancellation_.Cancel();
}

}  // namespace BackgroundWork
