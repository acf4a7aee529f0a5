#include "BackgroundWork/JsContainer/BackgroundMessageProcessor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "BackgroundWork/MessageKeys.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/BackgroundMessageType.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotification.h"

namespace BackgroundWork::JsContainer {
namespace {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using LinkdeckPwa::BackgroundMessageType;

constexpr const char* kMember = "Process";

// The string under `key`; none when absent or of another kind.
std::optional<std::string> Text(const plat::ValueSet& message, std::string_view key) {
    const auto* value = message.Find(key);
    const auto* text = value == nullptr ? nullptr : value->TryGet<std::string>();
    return text == nullptr ? std::nullopt : std::optional<std::string>(*text);
}

}  // namespace

BackgroundMessageProcessor::BackgroundMessageProcessor(
    std::shared_ptr<LinkdeckSession::Notifications::IPushNotificationHandler> pushHandler,
    std::shared_ptr<LinkdeckSession::Notifications::INotificationActivationHandler> activationHandler,
    std::shared_ptr<DadAV::IPhoneTriggerConsumer> phoneTriggerConsumer)
    : _pushHandler(std::move(pushHandler)),
      _activationHandler(std::move(activationHandler)),
      _phoneTriggerConsumer(std::move(phoneTriggerConsumer)) {}

std::shared_ptr<BackgroundMessageProcessor> BackgroundMessageProcessor::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<BackgroundMessageProcessor>(
        resolver.Component<LinkdeckSession::Notifications::IPushNotificationHandler>("pushHandler"),
        resolver.Component<LinkdeckSession::Notifications::INotificationActivationHandler>("activationHandler"),
        resolver.Component<DadAV::IPhoneTriggerConsumer>("phoneTriggerConsumer"));
}

plat::Task<void> BackgroundMessageProcessor::Process(plat::ValueSet message) {
    const auto* typeValue = message.Find(MessageKeys::kType);
    const auto* type = typeValue == nullptr ? nullptr : typeValue->TryGet<std::int32_t>();
    if (type == nullptr) {
        Logger::Log(level_enum::warn, "Processing type=none: no Int32 \"__type\", ignored", kMember);
        co_return;
    }
    Logger::Log("Processing type=" + std::to_string(*type), kMember);
    try {
        switch (static_cast<BackgroundMessageType>(*type)) {
            case BackgroundMessageType::PushNotification: {
                auto notification = LinkdeckPwa::WebObjects::Push::PushNotification::FromJson(
                    Text(message, MessageKeys::kNotification).value_or(std::string()));
                Logger::Log("dispatching push notif to handler", kMember);
                (void)co_await _pushHandler->Handle(std::move(notification));
                break;
            }
            case BackgroundMessageType::NotificationActivation: {
                auto argument = Text(message, MessageKeys::kActivationData).value_or(std::string());
                (void)co_await _activationHandler->Handle(std::move(argument), std::move(message));
                break;
            }
            case BackgroundMessageType::PhoneActivation:
                _phoneTriggerConsumer->OnPhoneCallActivated();
                break;
            default:
                Logger::Log(level_enum::warn, "Unknown type=" + std::to_string(*type) + ", ignored", kMember);
                break;
        }
    } catch (...) {
        Logger::Log(level_enum::err,
                    "Failed processing message: " + ExceptionUtils::ToStringNoStack(std::current_exception()),
                    kMember);
    }
}

}  // namespace BackgroundWork::JsContainer
