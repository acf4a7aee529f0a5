#pragma once

// The chain a toast activation (the toast's argument and the user's input) runs through. Each
// handler answers true when it took the activation. In the window process the chain is
// share, router, SMS-or-app, welcome; in the background task host there is no router. A
// malformed argument fails in the first handler that parses it, and the failure reaches the
// caller.
//
// Threads: handlers run one after another on the caller's flow and lock nothing.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <plat/Task.h>
#include <plat/ValueSet.h>
#include <plat/ioc/Resolver.h>

#include "LinkdeckPwa/Feature.h"
#include "LinkdeckPwa/WebObjects/IInitArgsProvider.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotificationDataHandler.h"
#include "LinkdeckPwa/WebObjects/ToastActivator.h"
#include "LinkdeckSession/Background/IBackgroundTaskController.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Notifications/NotificationsUtils.h"
#include "LinkdeckSession/UI/IUiContext.h"

namespace LinkdeckSession::Notifications {

class INotificationActivationHandler {
public:
    INotificationActivationHandler() = default;
    INotificationActivationHandler(const INotificationActivationHandler&) = delete;
    INotificationActivationHandler& operator=(const INotificationActivationHandler&) = delete;
    virtual ~INotificationActivationHandler() = default;

    [[nodiscard]] virtual plat::Task<bool> Handle(std::string argument, plat::ValueSet userInput) = 0;
};

using ActivationHandlerList = std::vector<std::shared_ptr<INotificationActivationHandler>>;

class NotificationActivationHandlerComposite final : public INotificationActivationHandler {
public:
    explicit NotificationActivationHandlerComposite(ActivationHandlerList handlers)
        : _handlers(std::move(handlers)) {}
    // The list is the resolution's "handlers" argument.
    [[nodiscard]] static std::shared_ptr<NotificationActivationHandlerComposite> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<bool> Handle(std::string argument, plat::ValueSet userInput) override;

private:
    const ActivationHandlerList _handlers;
};

// Window process only: while no window is open, hands background actions to the background
// task host ({"__type": 1, "activationData": the argument as received, and every user-input
// entry}). A click that opens the app (activationType=Activate) is never forwarded.
class NotificationActivationRouter final : public INotificationActivationHandler {
public:
    static constexpr std::string_view ARG_NAME_ACTIVATION_DATA = "activationData";
    static constexpr std::string_view ARG_NAME_TYPE = "__type";

    NotificationActivationRouter(std::shared_ptr<UI::IUiContext> uiContext,
                                 std::shared_ptr<Background::IBackgroundTaskController> backgroundManager,
                                 std::shared_ptr<Configuration::BuildConfig> config =
                                     Configuration::BuildConfig::Instance());
    [[nodiscard]] static std::shared_ptr<NotificationActivationRouter> Create(plat::ioc::Resolver& resolver);

    // plat::NotSupportedException "Background handling not supported" for a background
    // action while the window is closed in an edition without the background worker.
    [[nodiscard]] plat::Task<bool> Handle(std::string argument, plat::ValueSet userInput) override;

private:
    const std::shared_ptr<UI::IUiContext> _uiContext;
    const std::shared_ptr<Background::IBackgroundTaskController> _backgroundManager;
    const std::shared_ptr<Configuration::BuildConfig> config_;
};

// Delivers a decoded activation to script through the toast activator, or queues it as a
// start-up argument (good for one minute) while the page is still loading.
class ToastDelivery final {
public:
    ToastDelivery(std::shared_ptr<LinkdeckPwa::WebObjects::IInitArgsProvider> initArgsProvider,
                  std::shared_ptr<LinkdeckPwa::WebObjects::IToastActivator> toastActivator);

    void Deliver(std::shared_ptr<LinkdeckPwa::WebObjects::ToastData> toastData) const;
    [[nodiscard]] bool IsWaitingForLoad() const { return _initArgsProvider->IsWaitingForLoad(); }

private:
    const std::shared_ptr<LinkdeckPwa::WebObjects::IInitArgsProvider> _initArgsProvider;
    const std::shared_ptr<LinkdeckPwa::WebObjects::IToastActivator> _toastActivator;
};

// SMS, app, error, collection, reject-with-SMS and incoming-call toasts.
class NotificationActivationHandlerSmsOrApp final : public INotificationActivationHandler {
public:
    NotificationActivationHandlerSmsOrApp(
        std::shared_ptr<INotificationsUtils> notificationUtils,
        std::shared_ptr<LinkdeckPwa::WebObjects::IInitArgsProvider> initArgsProvider,
        std::shared_ptr<LinkdeckPwa::WebObjects::IToastActivator> toastActivator);
    [[nodiscard]] static std::shared_ptr<NotificationActivationHandlerSmsOrApp> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<bool> Handle(std::string argument, plat::ValueSet userInput) override;

private:
    const std::shared_ptr<INotificationsUtils> _notificationUtils;
    const ToastDelivery delivery_;
};

// Received-media toasts: script is told the data is ready, then gets the activation.
class NotificationActivationHandlerShare final : public INotificationActivationHandler {
public:
    NotificationActivationHandlerShare(
        std::shared_ptr<INotificationsUtils> notificationUtils,
        std::shared_ptr<LinkdeckPwa::WebObjects::Push::IPushNotificationDataHandler> dataHandler,
        std::shared_ptr<LinkdeckPwa::WebObjects::IInitArgsProvider> initArgsProvider,
        std::shared_ptr<UI::IUiContext> uiContext,
        std::shared_ptr<LinkdeckPwa::WebObjects::IToastActivator> toastActivator);
    [[nodiscard]] static std::shared_ptr<NotificationActivationHandlerShare> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<bool> Handle(std::string argument, plat::ValueSet userInput) override;

private:
    const std::shared_ptr<INotificationsUtils> _notificationUtils;
    const std::shared_ptr<LinkdeckPwa::WebObjects::Push::IPushNotificationDataHandler>
        _pushNotificationDataHandler;
    const std::shared_ptr<UI::IUiContext> _uiContext;
    const ToastDelivery delivery_;
};

// Welcome toasts: the command goes to the welcome toast's schedule.
class NotificationActivationHandlerWelcome final : public INotificationActivationHandler {
public:
    using CommandSink = std::function<void(const std::string& command)>;

    // `onCommand` gets the toast's command (the welcome toast manager's OnActivated).
    NotificationActivationHandlerWelcome(std::shared_ptr<INotificationsUtils> notificationUtils,
                                         CommandSink onCommand);
    // Commands go to the process's welcome toast manager.
    [[nodiscard]] static std::shared_ptr<NotificationActivationHandlerWelcome> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<bool> Handle(std::string argument, plat::ValueSet userInput) override;

private:
    const std::shared_ptr<INotificationsUtils> _notificationUtils;
    const CommandSink onCommand_;
};

// The chain's handlers for an edition's `features`, in order: share (ShareFeed), the main
// process's handler when there is one, SMS-or-app (Sms or AppNotifications), welcome
// (WelcomeToast).
[[nodiscard]] ActivationHandlerList ComposeActivationHandlers(
    const std::vector<LinkdeckPwa::Feature>& features, std::shared_ptr<INotificationActivationHandler> share,
    std::shared_ptr<INotificationActivationHandler> mainProcHandler,
    std::shared_ptr<INotificationActivationHandler> smsOrApp,
    std::shared_ptr<INotificationActivationHandler> welcome);

// The same, making each handler only when the features take it.
using ActivationHandlerMaker = std::function<std::shared_ptr<INotificationActivationHandler>()>;
[[nodiscard]] ActivationHandlerList ComposeActivationHandlersFrom(
    const std::vector<LinkdeckPwa::Feature>& features, const ActivationHandlerMaker& share,
    std::shared_ptr<INotificationActivationHandler> mainProcHandler, const ActivationHandlerMaker& smsOrApp,
    const ActivationHandlerMaker& welcome);

}  // namespace LinkdeckSession::Notifications
