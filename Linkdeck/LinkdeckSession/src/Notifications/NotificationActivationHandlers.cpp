#include "LinkdeckSession/Notifications/NotificationActivationHandlers.h"

#include <algorithm>

#include <fmt/format.h>

#include <plat/Exception.h>

#include "ChainSupport.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/InitArgument.h"
#include "LinkdeckPwa/WebObjects/ToastActivationString.h"
#include "LinkdeckSession/Notifications/WelcomeToast/WelcomeToast.h"

namespace LinkdeckSession::Notifications {

namespace {

using detail::Contains;
using detail::Required;
using Brindlewave::UiCommon::Logger;
using LinkdeckPwa::Feature;
using LinkdeckPwa::WebObjects::ActivationType;
using LinkdeckPwa::WebObjects::InitArgType;
using LinkdeckPwa::WebObjects::InitArgument;
using LinkdeckPwa::WebObjects::ToastType;

// The argument once percent-decoded; as received when it does not decode (the parsing
// handlers report that).
std::string DecodedOrRaw(const std::string& argument) {
    try {
        return NotificationsUtils::PercentDecode(argument);
    } catch (const plat::FormatException&) {
        return argument;
    }
}

}  // namespace

ActivationHandlerList ComposeActivationHandlers(const std::vector<Feature>& features,
                                                std::shared_ptr<INotificationActivationHandler> share,
                                                std::shared_ptr<INotificationActivationHandler> mainProcHandler,
                                                std::shared_ptr<INotificationActivationHandler> smsOrApp,
                                                std::shared_ptr<INotificationActivationHandler> welcome) {
    return ComposeActivationHandlersFrom(
        features, [&share] { return std::move(share); }, std::move(mainProcHandler),
        [&smsOrApp] { return std::move(smsOrApp); }, [&welcome] { return std::move(welcome); });
}

ActivationHandlerList ComposeActivationHandlersFrom(const std::vector<Feature>& features,
                                                    const ActivationHandlerMaker& share,
                                                    std::shared_ptr<INotificationActivationHandler> mainProcHandler,
                                                    const ActivationHandlerMaker& smsOrApp,
                                                    const ActivationHandlerMaker& welcome) {
    ActivationHandlerList handlers;
    if (Contains(features, Feature::ShareFeed)) {
        handlers.push_back(share());
    }
    if (mainProcHandler) {
        handlers.push_back(std::move(mainProcHandler));
    }
    if (Contains(features, Feature::Sms) || Contains(features, Feature::AppNotifications)) {
        handlers.push_back(smsOrApp());
    }
    if (Contains(features, Feature::WelcomeToast)) {
        handlers.push_back(welcome());
    }
    return handlers;
}

std::shared_ptr<NotificationActivationHandlerComposite> NotificationActivationHandlerComposite::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<NotificationActivationHandlerComposite>(
        resolver.Value<ActivationHandlerList>("handlers"));
}

std::shared_ptr<NotificationActivationRouter> NotificationActivationRouter::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<NotificationActivationRouter>(
        resolver.Component<UI::IUiContext>("uiContext"),
        resolver.Component<Background::IBackgroundTaskController>("backgroundManager"));
}

std::shared_ptr<NotificationActivationHandlerSmsOrApp> NotificationActivationHandlerSmsOrApp::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<NotificationActivationHandlerSmsOrApp>(
        resolver.Component<INotificationsUtils>("notificationUtils"),
        resolver.Component<LinkdeckPwa::WebObjects::IInitArgsProvider>("initArgsProvider"),
        resolver.Component<LinkdeckPwa::WebObjects::IToastActivator>("toastActivator"));
}

std::shared_ptr<NotificationActivationHandlerShare> NotificationActivationHandlerShare::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<NotificationActivationHandlerShare>(
        resolver.Component<INotificationsUtils>("notificationUtils"),
        resolver.Component<LinkdeckPwa::WebObjects::Push::IPushNotificationDataHandler>("pushNotificationDataHandler"),
        resolver.Component<LinkdeckPwa::WebObjects::IInitArgsProvider>("initArgsProvider"),
        resolver.Component<UI::IUiContext>("uiContext"),
        resolver.Component<LinkdeckPwa::WebObjects::IToastActivator>("toastActivator"));
}

std::shared_ptr<NotificationActivationHandlerWelcome> NotificationActivationHandlerWelcome::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<NotificationActivationHandlerWelcome>(
        resolver.Component<INotificationsUtils>("notificationUtils"),
        [](const std::string& command) { WelcomeToast::WelcomeToastManager::Instance()->OnActivated(command); });
}

plat::Task<bool> NotificationActivationHandlerComposite::Handle(std::string argument,
                                                                plat::ValueSet userInput) {
    Logger::LogFunction("Handle");
    return detail::FirstThatHandles(_handlers, std::move(argument), std::move(userInput));
}

NotificationActivationRouter::NotificationActivationRouter(
    std::shared_ptr<UI::IUiContext> uiContext,
    std::shared_ptr<Background::IBackgroundTaskController> backgroundManager,
    std::shared_ptr<Configuration::BuildConfig> config)
    : _uiContext(Required(std::move(uiContext), "uiContext")),
      _backgroundManager(Required(std::move(backgroundManager), "backgroundManager")),
      config_(Required(std::move(config), "config")) {}

plat::Task<bool> NotificationActivationRouter::Handle(std::string argument, plat::ValueSet userInput) {
    const std::string opensApp = fmt::format("{0}={1}", LinkdeckPwa::WebObjects::kArgActivationType,
                                             LinkdeckPwa::WebObjects::ToString(ActivationType::Activate));
    if (_uiContext->IsWindowOpen() || DecodedOrRaw(argument).find(opensApp) != std::string::npos) {
        co_return false;
    }
    if (!Contains(config_->Features(), Feature::BackgroundWorker)) {
        throw plat::NotSupportedException("Background handling not supported");
    }
    Logger::LogFunction("Handle");
    plat::ValueSet message;
    message.Insert(std::string(ARG_NAME_TYPE), std::int32_t{1});
    message.Insert(std::string(ARG_NAME_ACTIVATION_DATA), argument);
    for (const auto& [key, value] : userInput) {
        message.Insert(key, value);
    }
    co_await _backgroundManager->Send(std::move(message));
    co_return true;
}

ToastDelivery::ToastDelivery(std::shared_ptr<LinkdeckPwa::WebObjects::IInitArgsProvider> initArgsProvider,
                             std::shared_ptr<LinkdeckPwa::WebObjects::IToastActivator> toastActivator)
    : _initArgsProvider(Required(std::move(initArgsProvider), "initArgsProvider")),
      _toastActivator(Required(std::move(toastActivator), "toastActivator")) {}

void ToastDelivery::Deliver(std::shared_ptr<LinkdeckPwa::WebObjects::ToastData> toastData) const {
    if (_initArgsProvider->IsWaitingForLoad()) {
        auto arg = std::make_shared<InitArgument>();
        arg->SetType(static_cast<std::int32_t>(InitArgType::ToastActivation));
        arg->SetExpiry(NotificationsUtils::GetToastArgExpiryJs());
        arg->SetData(plat::jsengine::NativeObject::Of(std::move(toastData)));
        _initArgsProvider->AddArg(std::move(arg));
    } else {
        _toastActivator->OnActivated(std::move(toastData));
    }
}

NotificationActivationHandlerSmsOrApp::NotificationActivationHandlerSmsOrApp(
    std::shared_ptr<INotificationsUtils> notificationUtils,
    std::shared_ptr<LinkdeckPwa::WebObjects::IInitArgsProvider> initArgsProvider,
    std::shared_ptr<LinkdeckPwa::WebObjects::IToastActivator> toastActivator)
    : _notificationUtils(Required(std::move(notificationUtils), "notificationUtils")),
      delivery_(std::move(initArgsProvider), std::move(toastActivator)) {}

plat::Task<bool> NotificationActivationHandlerSmsOrApp::Handle(std::string argument,
                                                               plat::ValueSet userInput) {
    auto toastData = _notificationUtils->ParseToastArgs(argument, userInput);
    if (!toastData) {
        co_return false;
    }
    switch (toastData->get_toastType()) {
        case ToastType::Sms:
        case ToastType::App:
        case ToastType::Error:
        case ToastType::Collection:
        case ToastType::RejectWithSms:
        case ToastType::IncomingCall:
            Logger::Log(fmt::format("Toast IsWaitingForLoad={0}", delivery_.IsWaitingForLoad()), "Handle");
            delivery_.Deliver(std::move(toastData));
            co_return true;
        default:
            co_return false;
    }
}

NotificationActivationHandlerShare::NotificationActivationHandlerShare(
    std::shared_ptr<INotificationsUtils> notificationUtils,
    std::shared_ptr<LinkdeckPwa::WebObjects::Push::IPushNotificationDataHandler> dataHandler,
    std::shared_ptr<LinkdeckPwa::WebObjects::IInitArgsProvider> initArgsProvider,
    std::shared_ptr<UI::IUiContext> uiContext,
    std::shared_ptr<LinkdeckPwa::WebObjects::IToastActivator> toastActivator)
    : _notificationUtils(Required(std::move(notificationUtils), "notificationUtils")),
      _pushNotificationDataHandler(Required(std::move(dataHandler), "pushNotificationDataHandler")),
      _uiContext(std::move(uiContext)),
      delivery_(std::move(initArgsProvider), std::move(toastActivator)) {}

plat::Task<bool> NotificationActivationHandlerShare::Handle(std::string argument, plat::ValueSet userInput) {
    auto toastData = _notificationUtils->ParseToastArgs(argument, userInput);
    if (!toastData || toastData->get_toastType() != ToastType::Share) {
        co_return false;
    }
    Logger::Log(fmt::format("Toast activated={0}, waiting to load={1}", argument, delivery_.IsWaitingForLoad()),
                "Handle");
    _pushNotificationDataHandler->DispatchOnPushNotificationDataReady();
    delivery_.Deliver(std::move(toastData));
    co_return true;
}

NotificationActivationHandlerWelcome::NotificationActivationHandlerWelcome(
    std::shared_ptr<INotificationsUtils> notificationUtils, CommandSink onCommand)
    : _notificationUtils(Required(std::move(notificationUtils), "notificationUtils")),
      onCommand_(std::move(onCommand)) {
    if (!onCommand_) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'onCommand')");
    }
}

plat::Task<bool> NotificationActivationHandlerWelcome::Handle(std::string argument, plat::ValueSet userInput) {
    const auto toastData = _notificationUtils->ParseToastArgs(argument, userInput);
    if (!toastData || toastData->get_toastType() != ToastType::Welcome) {
        co_return false;
    }
    onCommand_(toastData->get_data());
    co_return true;
}

}  // namespace LinkdeckSession::Notifications
