#pragma once

// The chain a pushed phone notification runs through. Each handler answers true when it took
// the notification (the chain stops there) and false when it is not its own. In the window
// process the chain is push-share, router, app/SMS; in the background task host there is no
// router.
//
// Threads: the handlers run one after another on the caller's flow and lock nothing; the
// objects they hand to (listener, start-up arguments, data handler, background controller)
// switch threads themselves.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <plat/Task.h>
#include <plat/ioc/Resolver.h>

#include "LinkdeckPwa/WebObjects/IInitArgsProvider.h"
#include "LinkdeckPwa/WebObjects/IToastCreator.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotifListener.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotification.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotificationDataHandler.h"
#include "LinkdeckSession/Background/IBackgroundTaskController.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/UI/IUiContext.h"

namespace LinkdeckSession::Notifications {

using PushNotificationPtr = std::shared_ptr<LinkdeckPwa::WebObjects::Push::PushNotification>;

class IPushNotificationHandler;
using PushHandlerList = std::vector<std::shared_ptr<IPushNotificationHandler>>;

class IPushNotificationHandler {
public:
    IPushNotificationHandler() = default;
    IPushNotificationHandler(const IPushNotificationHandler&) = delete;
    IPushNotificationHandler& operator=(const IPushNotificationHandler&) = delete;
    virtual ~IPushNotificationHandler() = default;

    [[nodiscard]] virtual plat::Task<bool> Handle(PushNotificationPtr notif) = 0;
};

// Its handlers in order, stopping at the first that took the notification. A handler's
// failure reaches the caller.
class PushNotificationHandlerComposite final : public IPushNotificationHandler {
public:
    explicit PushNotificationHandlerComposite(PushHandlerList handlers) : _handlers(std::move(handlers)) {}
    // The list is the resolution's "handlers" argument.
    [[nodiscard]] static std::shared_ptr<PushNotificationHandlerComposite> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<bool> Handle(PushNotificationPtr notif) override;

private:
    const PushHandlerList _handlers;
};

// Window process only: while no window is open, hands the notification to the background task
// host ({"__type": 0, "notification": its indented JSON}), or drops it when the edition has
// no background worker.
class PushNotificationRouter final : public IPushNotificationHandler {
public:
    static constexpr std::string_view ARG_NAME_NOTIFICATION = "notification";
    static constexpr std::string_view ARG_NAME_TYPE = "__type";

    PushNotificationRouter(std::shared_ptr<UI::IUiContext> uiContext,
                           std::shared_ptr<Background::IBackgroundTaskController> backgroundManager,
                           std::shared_ptr<Configuration::BuildConfig> config =
                               Configuration::BuildConfig::Instance());
    [[nodiscard]] static std::shared_ptr<PushNotificationRouter> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<bool> Handle(PushNotificationPtr notif) override;

private:
    const std::shared_ptr<UI::IUiContext> _uiContext;
    const std::shared_ptr<Background::IBackgroundTaskController> _backgroundManager;
    const std::shared_ptr<Configuration::BuildConfig> config_;
};

// Takes every notification: to script through the listener, or queued as a start-up argument
// (good for one minute) while the page is still loading.
class PushNotificationHandlerAppSms final : public IPushNotificationHandler {
public:
    PushNotificationHandlerAppSms(
        std::shared_ptr<LinkdeckPwa::WebObjects::IPushNotifListener> notifListener,
        std::shared_ptr<LinkdeckPwa::WebObjects::IInitArgsProvider> initArgsProvider);
    [[nodiscard]] static std::shared_ptr<PushNotificationHandlerAppSms> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<bool> Handle(PushNotificationPtr notif) override;

private:
    const std::shared_ptr<LinkdeckPwa::WebObjects::IPushNotifListener> _notifListener;
    const std::shared_ptr<LinkdeckPwa::WebObjects::IInitArgsProvider> _initArgsProvider;
};

// Files sent from the phone ("push_send_file_text"): parks the payload, then tells the open
// window's script, or shows the received-media toast when no window is open.
class PushNotificationHandlerPushShare final : public IPushNotificationHandler {
public:
    static constexpr std::string_view kShareNotificationId = "push_send_file_text";
    static constexpr std::string_view kToastIdResource = "receivedMediaToastNotificationId";
    static constexpr std::string_view kToastXmlResource = "receivedMediaToastXml";

    // A fixed resource string by name; ResourcesFixed::GetString unless a test gives its own.
    using FixedStrings = std::function<std::string(std::string_view name)>;

    PushNotificationHandlerPushShare(
        std::shared_ptr<UI::IUiContext> uiContext,
        std::shared_ptr<LinkdeckPwa::WebObjects::IToastCreator> toastCreator,
        std::shared_ptr<LinkdeckPwa::WebObjects::Push::IPushNotificationDataHandler> dataHandler,
        FixedStrings fixedStrings = {});
    [[nodiscard]] static std::shared_ptr<PushNotificationHandlerPushShare> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<bool> Handle(PushNotificationPtr notif) override;

private:
    void ShowReceivedMediaToast(const LinkdeckPwa::WebObjects::Push::PushNotification& notif);

    const std::shared_ptr<UI::IUiContext> _uiContext;
    const std::shared_ptr<LinkdeckPwa::WebObjects::IToastCreator> _toastCreator;
    const std::shared_ptr<LinkdeckPwa::WebObjects::Push::IPushNotificationDataHandler>
        _pushNotificationDataHandler;
    const FixedStrings fixedStrings_;
};

// The chain's handlers for an edition's `features`, in order: the push-share handler (ShareFeed
// or MediaTab), `mainProcHandler` when there is one, the app/SMS handler (AppNotifications or
// Sms).
[[nodiscard]] PushHandlerList ComposePushHandlers(
    const std::vector<LinkdeckPwa::Feature>& features, std::shared_ptr<IPushNotificationHandler> pushShare,
    std::shared_ptr<IPushNotificationHandler> mainProcHandler, std::shared_ptr<IPushNotificationHandler> appSms);

// The same, making each handler only when the features take it.
using PushHandlerMaker = std::function<std::shared_ptr<IPushNotificationHandler>()>;
[[nodiscard]] PushHandlerList ComposePushHandlersFrom(const std::vector<LinkdeckPwa::Feature>& features,
                                                      const PushHandlerMaker& pushShare,
                                                      std::shared_ptr<IPushNotificationHandler> mainProcHandler,
                                                      const PushHandlerMaker& appSms);

// `text` with &, <, >, " and ' written as XML entities.
[[nodiscard]] std::string XmlEscape(std::string_view text);

}  // namespace LinkdeckSession::Notifications
