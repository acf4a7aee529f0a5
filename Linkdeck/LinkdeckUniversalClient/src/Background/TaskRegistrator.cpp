#include "LinkdeckUniversalClient/Background/TaskRegistrator.h"

#include <exception>
#include <string>

#include <fmt/format.h>

#include "BackgroundWork/Constants.h"
#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "CommonUniversal/Background/TaskController.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Handsfree/HandsfreeConfig.h"
#include "plat/appmodel/NotificationTriggers.h"

namespace BackgroundWork::Tasks {
// The background task host's entry point of the workers.
class BackgroundTask;
}  // namespace BackgroundWork::Tasks

namespace LinkdeckUniversalClient::Background {

using Brindlewave::Errors::ErrorReporter;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using LinkdeckPwa::Feature;
using LinkdeckPwa::WebObjects::Config::ISettingsUpdater;
using Services = TaskRegistrator::Services;

namespace {

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

bool ShouldRegisterToast(ISettingsUpdater& features) {
    return features.IsFeatureEnabled(Feature::Sms) ||
           features.IsFeatureEnabled(Feature::AppNotifications) ||
           features.IsFeatureEnabled(Feature::WelcomeToast);
}

bool ShouldRegisterPush(ISettingsUpdater& features) {
    return features.IsFeatureEnabled(Feature::AppNotifications) ||
           features.IsFeatureEnabled(Feature::Sms);
}

plat::Task<void> Init(TaskRegistrator::InitStep init) {
    Logger::LogFunction("Init");
    try {
        co_await init();
    } catch (...) {
        const auto text = ExceptionUtils::FullText(std::current_exception());
        Logger::Log(level_enum::err, "failed to initialize background task registration: " + text,
                    "Init");
        ErrorReporter::ReportError(TaskRegistrator::InitFailureSource, text);
    }
}

plat::Task<void> Register(Brindlewave::Background::ITaskController& controller,
                          std::shared_ptr<plat::appmodel::IBackgroundTrigger> trigger,
                          std::string_view name) {
    (void)co_await controller.RegisterTriggerTask(std::move(trigger), std::string(name));
}

plat::Task<void> RegisterToast(Services services, plat::Task<void> ready) {
    co_await ready;
    if (!ShouldRegisterToast(*services.features)) {
        co_return;
    }
    Logger::LogFunction("RegisterToastTask");
    co_await Register(*services.taskController,
                      std::make_shared<plat::appmodel::ToastNotificationActionTrigger>(),
                      TaskRegistrator::ToastTaskName);
}

plat::Task<void> RegisterForeground(Services services, plat::Task<void> ready) {
    co_await ready;
    Logger::LogFunction("RegisterForegroundTriggerTasks");
    if (services.features->IsFeatureEnabled(Feature::Handsfree)) {
        co_await services.handsfree->RegisterHandsfreeTasks(services.useCallApi);
    }
    if (services.features->IsFeatureEnabled(Feature::AppNotifications)) {
        co_await Register(*services.taskController,
                          std::make_shared<plat::appmodel::SystemTrigger>(
                              plat::appmodel::SystemTriggerType::InternetAvailable, false),
                          TaskRegistrator::InternetAvailableTaskName);
    }
}

plat::Task<void> RegisterForPreInstall(Services services, plat::Task<void> ready) {
    co_await ready;
    Logger::LogFunction("RegisterPreInstall");
    (void)co_await services.taskController
        ->RegisterStartupTask<BackgroundWork::Tasks::BackgroundTask>(
            std::string(BackgroundWork::Constants::StartupTaskName()));
    if (services.features->IsFeatureEnabled(Feature::WelcomeToast)) {
        co_await RegisterToast(services, ready);
    }
}

plat::Task<void> RegisterCommon(Services services, plat::Task<void> ready) {
    co_await ready;
    Logger::LogFunction("RegisterCommonTriggerTasks");
    if (ShouldRegisterPush(*services.features)) {
        co_await Register(*services.taskController,
                          std::make_shared<plat::appmodel::PushNotificationTrigger>(),
                          TaskRegistrator::PushTaskName);
    }
    co_await RegisterToast(services, ready);
}

plat::Task<bool> AreCommonRegistered(Services services, plat::Task<void> ready) {
    co_await ready;
    Logger::LogFunction("AreCommonTasksRegistered");
    bool pushOk = !ShouldRegisterPush(*services.features);
    if (!pushOk) {
        pushOk = co_await services.taskController->IsRegistered(
            std::string(TaskRegistrator::PushTaskName));
    }
    bool toastsOk = !ShouldRegisterToast(*services.features);
    if (!toastsOk) {
        toastsOk = co_await services.taskController->IsRegistered(
            std::string(TaskRegistrator::ToastTaskName));
    }
    Logger::Log(fmt::format("toastsOk={0}, pushOk={1}", BoolText(toastsOk), BoolText(pushOk)),
                "AreCommonTasksRegistered");
    co_return toastsOk&& pushOk;
}

plat::Task<void> UnregisterAll(Services services, plat::Task<void> ready) {
    co_await ready;
    Logger::LogFunction("UnregisterAllTriggerTasks");
    co_await services.taskController->UnregisterTask(std::string(TaskRegistrator::ToastTaskName));
    co_await services.taskController->UnregisterTask(std::string(TaskRegistrator::PushTaskName));
    if (services.features->IsFeatureEnabled(Feature::Handsfree)) {
        co_await services.handsfree->UnregisterHandsfreeTasks();
    }
    co_await services.taskController->UnregisterTask(
        std::string(TaskRegistrator::InternetAvailableTaskName));
}

plat::Task<void> UnregisterForeground(Services services, plat::Task<void> ready) {
    co_await ready;
    Logger::LogFunction("UnregisterForegroundTasks");
    co_await services.handsfree->UnregisterHandsfreeTasks();
    co_await services.taskController->UnregisterTask(
        std::string(TaskRegistrator::InternetAvailableTaskName));
}

}  // namespace

TaskRegistrator::TaskRegistrator(Services services, InitStep init)
    : services_(std::move(services)), ready_(Init(std::move(init))) {}

std::shared_ptr<TaskRegistrator> TaskRegistrator::Create(plat::ioc::Resolver& resolver) {
    auto controller = std::make_shared<Brindlewave::Background::TaskController>();
    Services services{controller, resolver.Component<ISettingsUpdater>("settingsUpdater"),
                      resolver.Component<HandsfreeTaskRegistrator>("handsfreeTaskRegistrator")};
    // The hands-free configuration is composed with the build's Handsfree feature only.
    if (LinkdeckSession::Configuration::BuildConfig::Instance()->HasFeature(Feature::Handsfree)) {
        services.useCallApi =
            resolver.Component<LinkdeckSession::Handsfree::HandsfreeConfig>("handsfreeConfig")
                ->UseCallApi();
    }
    return std::make_shared<TaskRegistrator>(std::move(services),
                                             [controller] { return controller->InitAsync(); });
}

plat::Task<void> TaskRegistrator::WaitReady() {
    return ready_;
}

plat::Task<void> TaskRegistrator::RegisterForegroundTriggerTasks() {
    return RegisterForeground(services_, ready_);
}

plat::Task<void> TaskRegistrator::RegisterPreInstall() {
    return RegisterForPreInstall(services_, ready_);
}

plat::Task<void> TaskRegistrator::RegisterToastTask() {
    return RegisterToast(services_, ready_);
}

plat::Task<void> TaskRegistrator::RegisterCommonTriggerTasks() {
    return RegisterCommon(services_, ready_);
}

plat::Task<bool> TaskRegistrator::AreCommonTasksRegistered() {
    return AreCommonRegistered(services_, ready_);
}

bool TaskRegistrator::ShouldRegisterToastTasks() {
    return ShouldRegisterToast(*services_.features);
}

bool TaskRegistrator::ShouldRegisterPushTasks() {
    return ShouldRegisterPush(*services_.features);
}

plat::Task<void> TaskRegistrator::UnregisterAllTriggerTasks() {
    return UnregisterAll(services_, ready_);
}

plat::Task<void> TaskRegistrator::UnregisterForegroundTasks() {
    return UnregisterForeground(services_, ready_);
}

}  // namespace LinkdeckUniversalClient::Background
