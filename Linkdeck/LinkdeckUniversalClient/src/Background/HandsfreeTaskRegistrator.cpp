#include "LinkdeckUniversalClient/Background/HandsfreeTaskRegistrator.h"

#include <string>

#include "Common/Logging/Logger.h"
#include "CommonUniversal/Background/TaskController.h"
#include "DadAV/HandsfreeUtil.h"
#include "plat/phoneline/PhoneTrigger.h"

namespace LinkdeckUniversalClient::Background {

using Brindlewave::Background::ITaskController;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using plat::phoneline::PhoneTrigger;
using plat::phoneline::PhoneTriggerType;

namespace {

plat::Task<void> UnregisterAll(std::shared_ptr<ITaskController> controller) {
    co_await controller->UnregisterTask(
        std::string(HandsfreeTaskRegistrator::CallOriginLookupTaskName));
    co_await controller->UnregisterTask(
        std::string(HandsfreeTaskRegistrator::CallIncomingTaskName));
    co_await controller->UnregisterTask(
        std::string(HandsfreeTaskRegistrator::CallDismissedTaskName));
}

plat::Task<void> RegisterPhoneTask(ITaskController& controller, PhoneTriggerType type,
                                   std::string_view name) {
    auto trigger = std::make_shared<PhoneTrigger>(type, false);
    (void)co_await controller.RegisterTriggerTask(std::move(trigger), std::string(name));
}

plat::Task<void> RegisterAll(std::shared_ptr<ITaskController> controller) {
    if (!DadAV::HandsfreeUtil::IsTriggerSupported()) {
        Logger::Log(level_enum::warn, "Handsfree triggers not supported. Do nothing",
                    "RegisterHandsfreeTasks");
        co_return;
    }
    co_await UnregisterAll(controller);
    co_await RegisterPhoneTask(*controller, PhoneTriggerType::CallOriginDataRequest,
                               HandsfreeTaskRegistrator::CallOriginLookupTaskName);
    co_await RegisterPhoneTask(*controller, PhoneTriggerType::IncomingCallNotification,
                               HandsfreeTaskRegistrator::CallIncomingTaskName);
    co_await RegisterPhoneTask(*controller, PhoneTriggerType::IncomingCallDismissed,
                               HandsfreeTaskRegistrator::CallDismissedTaskName);
}

plat::Task<bool> AreRegistered(std::shared_ptr<ITaskController> controller) {
    const bool incoming = co_await controller->IsRegistered(
        std::string(HandsfreeTaskRegistrator::CallIncomingTaskName));
    const bool origin = co_await controller->IsRegistered(
        std::string(HandsfreeTaskRegistrator::CallOriginLookupTaskName));
    co_return incoming&& origin;
}

}  // namespace

HandsfreeTaskRegistrator::HandsfreeTaskRegistrator(std::shared_ptr<ITaskController> taskController)
    : taskController_(std::move(taskController)) {}

std::shared_ptr<HandsfreeTaskRegistrator> HandsfreeTaskRegistrator::Create(plat::ioc::Resolver&) {
    return std::make_shared<HandsfreeTaskRegistrator>(
        std::make_shared<Brindlewave::Background::TaskController>());
}

plat::Task<void> HandsfreeTaskRegistrator::RegisterHandsfreeTasks(bool /*useCallApi*/) {
    return RegisterAll(taskController_);
}

plat::Task<void> HandsfreeTaskRegistrator::UnregisterHandsfreeTasks() {
    return UnregisterAll(taskController_);
}

plat::Task<bool> HandsfreeTaskRegistrator::AreHandsfreeTasksRegistered() {
    return AreRegistered(taskController_);
}

}  // namespace LinkdeckUniversalClient::Background
