/*
 * Decides who deals with a parsed push and carries it out. Handlers sit in a list in a fixed
 * order, and the bool each one returns says whether the push is dealt with or should go on to the
 * next. Share pushes are claimed by their id, the router stops or forwards what arrives while the
 * window is closed, and the app/SMS handler accepts whatever is left. The order therefore matters:
 * the last handler refuses nothing, so one placed behind it would get no pushes.
 */
#include "LinkdeckSession/Notifications/PushNotificationHandlers.h"

#include <algorithm>

#include <fmt/format.h>

#include <plat/Exception.h>
#include <plat/ValueSet.h>

#include "ChainSupport.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/InitArgument.h"
#include "LinkdeckPwa/WebObjects/Push/PushSettingsManager.h"
#include "LinkdeckSession/Notifications/NotificationsUtils.h"
#include "LinkdeckSession/Resources.h"

namespace LinkdeckSession::Notifications {

namespace {

using detail::Contains;
using detail::Required;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using LinkdeckPwa::Feature;
using LinkdeckPwa::WebObjects::ActivationType;
using LinkdeckPwa::WebObjects::InitArgType;
using LinkdeckPwa::WebObjects::InitArgument;
using LinkdeckPwa::WebObjects::ToastType;
using LinkdeckPwa::WebObjects::Push::PushNotification;
using LinkdeckPwa::WebObjects::Push::PushSettingsManager;

bool HasFeature(const Configuration::BuildConfig& config, Feature feature) {
    return Contains(config.Features(), feature);
}

}  // namespace

// Works in a single pass, so the ampersands that the replacements bring in are not escaped again.
// Text that is already escaped would be escaped twice, so call it once per value. UTF-8 passes
// through unchanged because the five special characters are all ASCII.
std::string XmlEscape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&apos;"; break;
            default: escaped.push_back(ch);
        }
    }
    return escaped;
}

PushHandlerList ComposePushHandlers(const std::vector<Feature>& features,
                                    std::shared_ptr<IPushNotificationHandler> pushShare,
                                    std::shared_ptr<IPushNotificationHandler> mainProcHandler,
                                    std::shared_ptr<IPushNotificationHandler> appSms) {
    // Wraps ready-made handlers as makers so that the order is decided in one place. The lambdas
    // move out of the parameters, which works because ComposePushHandlersFrom calls each maker at
    // most once, before this function returns.
    return ComposePushHandlersFrom(
        features, [&pushShare] { return std::move(pushShare); }, std::move(mainProcHandler),
        [&appSms] { return std::move(appSms); });
}

PushHandlerList ComposePushHandlersFrom(const std::vector<Feature>& features, const PushHandlerMaker& pushShare,
                                        std::shared_ptr<IPushNotificationHandler> mainProcHandler,
                                        const PushHandlerMaker& appSms) {
    PushHandlerList handlers;
    // Either feature is enough, and having both still adds a single handler. With ShareFeed and
    // Sms enabled and no main handler, the list is share, then app/SMS; with none of the four
    // features it holds the main handler or nothing.
    if (Contains(features, Feature::ShareFeed) || Contains(features, Feature::MediaTab)) {
        handlers.push_back(pushShare());
    }
    // Null is allowed and means that there is no middle handler.
    if (mainProcHandler) {
        handlers.push_back(std::move(mainProcHandler));
    }
    if (Contains(features, Feature::AppNotifications) || Contains(features, Feature::Sms)) {
        handlers.push_back(appSms());
    }
    return handlers;
}

std::shared_ptr<PushNotificationHandlerComposite> PushNotificationHandlerComposite::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<PushNotificationHandlerComposite>(resolver.Value<PushHandlerList>("handlers"));
}

std::shared_ptr<PushNotificationRouter> PushNotificationRouter::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<PushNotificationRouter>(
        resolver.Component<UI::IUiContext>("uiContext"),
        resolver.Component<Background::IBackgroundTaskController>("backgroundManager"));
}

std::shared_ptr<PushNotificationHandlerAppSms> PushNotificationHandlerAppSms::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<PushNotificationHandlerAppSms>(
        resolver.Component<LinkdeckPwa::WebObjects::IPushNotifListener>("notifListener"),
        resolver.Component<LinkdeckPwa::WebObjects::IInitArgsProvider>("initArgsProvider"));
}

std::shared_ptr<PushNotificationHandlerPushShare> PushNotificationHandlerPushShare::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<PushNotificationHandlerPushShare>(
        resolver.Component<UI::IUiContext>("uiContext"),
        resolver.Component<LinkdeckPwa::WebObjects::IToastCreator>("toastCreator"),
        resolver.Component<LinkdeckPwa::WebObjects::Push::IPushNotificationDataHandler>(
            "pushNotificationDataHandler"));
}

plat::Task<bool> PushNotificationHandlerComposite::Handle(PushNotificationPtr notif) {
    return detail::FirstThatHandles(_handlers, std::move(notif));
}

PushNotificationRouter::PushNotificationRouter(
    std::shared_ptr<UI::IUiContext> uiContext,
    std::shared_ptr<Background::IBackgroundTaskController> backgroundManager,
    std::shared_ptr<Configuration::BuildConfig> config)
    : _uiContext(Required(std::move(uiContext), "uiContext")),
      _backgroundManager(Required(std::move(backgroundManager), "backgroundManager")),
      config_(Required(std::move(config), "config")) {}

plat::Task<bool> PushNotificationRouter::Handle(PushNotificationPtr notif) {
    // With a window open the push is passed on, so that the handlers after this one can deliver it
    // inside the app.
    if (_uiContext->IsWindowOpen()) {
        co_return false;
    }
    if (!HasFeature(*config_, Feature::BackgroundWorker)) {
        Logger::Log("Background handling not supported. Blocking push handling while window is closed",
                    "Handle");
        // Answering true without doing anything is deliberate: false would let the app/SMS handler
        // have the push although no window is open.
        co_return true;
    }
    plat::ValueSet message;
    message.Insert(std::string(ARG_NAME_TYPE), std::int32_t{0});
    // The push travels as JSON text because the background task receives a set of plain values,
    // not the object itself.
    message.Insert(std::string(ARG_NAME_NOTIFICATION), notif->ToJson(2));
    // Waits for the send before claiming the push, so an exception from it reaches the caller of
    // the chain.
    co_await _backgroundManager->Send(std::move(message));
    co_return true;
}

PushNotificationHandlerAppSms::PushNotificationHandlerAppSms(
    std::shared_ptr<LinkdeckPwa::WebObjects::IPushNotifListener> notifListener,
    std::shared_ptr<LinkdeckPwa::WebObjects::IInitArgsProvider> initArgsProvider)
    : _notifListener(Required(std::move(notifListener), "notifListener")),
      _initArgsProvider(Required(std::move(initArgsProvider), "initArgsProvider")) {}

plat::Task<bool> PushNotificationHandlerAppSms::Handle(PushNotificationPtr notif) {
    Logger::Log("type=" + notif->get_Type().value_or(""), "Handle");
    // Until the page has loaded the push is queued as an init argument, with an expiry so that it
    // does not stay valid for ever; afterwards it goes straight to the listener. Both ways end in
    // true, which makes this the handler of last resort.
    if (_initArgsProvider->IsWaitingForLoad()) {
        Logger::Log("waiting for load, adding arg", "Handle");
        auto arg = std::make_shared<InitArgument>();
        arg->SetType(static_cast<std::int32_t>(InitArgType::PushNotifReceived));
        arg->SetExpiry(NotificationsUtils::GetToastArgExpiryJs());
        arg->SetData(plat::jsengine::NativeObject::Of(notif));
        _initArgsProvider->AddArg(std::move(arg));
    } else {
        Logger::Log("ready, dispatching to JS", "Handle");
        _notifListener->OnPushNotifReceived(notif);
    }
    co_return true;
}

// `fixedStrings` is optional: an empty function falls back to the ResourcesFixed lookup, while the
// other three must be given.
PushNotificationHandlerPushShare::PushNotificationHandlerPushShare(
    std::shared_ptr<UI::IUiContext> uiContext,
    std::shared_ptr<LinkdeckPwa::WebObjects::IToastCreator> toastCreator,
    std::shared_ptr<LinkdeckPwa::WebObjects::Push::IPushNotificationDataHandler> dataHandler,
    FixedStrings fixedStrings)
    : _uiContext(Required(std::move(uiContext), "uiContext")),
      _toastCreator(Required(std::move(toastCreator), "toastCreator")),
      _pushNotificationDataHandler(Required(std::move(dataHandler), "pushNotificationDataHandler")),
      fixedStrings_(fixedStrings ? std::move(fixedStrings)
                                 : FixedStrings([](std::string_view name) {
                                       return ResourcesFixed::GetString(name);
                                   })) {}

plat::Task<bool> PushNotificationHandlerPushShare::Handle(PushNotificationPtr notif) {
    Logger::LogFunction("Handle");
    const std::string id = notif->get_Id().value_or("");
    // The one case that returns false. Past this point the push belongs to this handler, so even
    // unusable ones return true and are kept from the later handlers.
    if (id != kShareNotificationId) {
        Logger::Log("Notif id: " + id + "not mine to handle", "Handle");
        co_return false;
    }
    if (notif->get_Extra().value_or("").empty()) {
        Logger::Log(level_enum::err, "Ignoring null or empty Push notification extra property", "Handle");
        co_return true;
    }
    // The id must match the resource as well as the constant, because the toast shown below takes
    // its tag from that resource. If the two differ, the push is dropped.
    if (id != fixedStrings_(kToastIdResource)) {
        Logger::Log(level_enum::err, "Ignoring push notification with unexpected notif id=" + id, "Handle");
        co_return true;
    }
    // Stored before either branch, so the payload is in place when the page is told that data is
    // ready or the user opens the toast. The dereference relies on the check for an empty extra
    // above.
    PushSettingsManager::PutPayload(*notif->get_Extra());
    if (_uiContext->IsWindowOpen()) {
        _pushNotificationDataHandler->DispatchOnPushNotificationDataReady();
    } else {
        ShowReceivedMediaToast(*notif);
    }
    co_return true;
}

void PushNotificationHandlerPushShare::ShowReceivedMediaToast(const PushNotification& notif) {
    const std::string tag = fixedStrings_(kToastIdResource);
    const std::string xmlFormat = fixedStrings_(kToastXmlResource);
    const std::string activation =
        _toastCreator->BuildActivationString(ActivationType::Activate, ToastType::Share, "").value_or("");
    // The template comes from resources, so its placeholders are checked only at run time: it may
    // use {0} activation, {1} title and {2} message, and a higher index makes fmt throw. The
    // values are escaped before they go in, or an ampersand in a title would break the XML.
    const std::string xml =
        fmt::format(fmt::runtime(xmlFormat), XmlEscape(activation),
                    XmlEscape(notif.get_Title().value_or("")), XmlEscape(notif.get_Message().value_or("")));
    // Not awaited: the creator reports its own failures, and the chain must not wait on the UI.
    plat::Detach(_toastCreator->ShowToastV3(ToastType::Share, tag, xml, true,
                                            _pushNotificationDataHandler->GetPushNotificationDataExpiration(),
                                            false, ""));
}

}  // namespace LinkdeckSession::Notifications
