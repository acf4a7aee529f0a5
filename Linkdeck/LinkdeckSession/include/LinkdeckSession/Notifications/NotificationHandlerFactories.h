#pragma once

// Build the two notification chains from the session's container, taking only the handlers
// the edition's features use. The window process asks for CreateMainProcHandler (its chain
// runs through the router); the background task host asks for Create(nullptr).

#include <memory>

#include <plat/ioc/Resolver.h>

#include "Common/Factory/IClassFactory.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Notifications/NotificationActivationHandlers.h"
#include "LinkdeckSession/Notifications/PushNotificationAdapter.h"
#include "LinkdeckSession/Notifications/PushNotificationHandlers.h"

namespace LinkdeckSession::Notifications {

class PushNotificationHandlerFactory final {
public:
    explicit PushNotificationHandlerFactory(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory,
                                            std::shared_ptr<Configuration::BuildConfig> config =
                                                Configuration::BuildConfig::Instance());
    [[nodiscard]] static std::shared_ptr<PushNotificationHandlerFactory> Create(plat::ioc::Resolver& resolver);

    // The chain (push-share, `mainProcHandler` when given, app/SMS) as a composite.
    [[nodiscard]] std::shared_ptr<IPushNotificationHandler> Create(
        std::shared_ptr<IPushNotificationHandler> mainProcHandler);
    // The window process's entry: the adapter over the chain with the router.
    [[nodiscard]] std::shared_ptr<PushNotificationAdapter> CreateMainProcHandler();

private:
    const std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;
    const std::shared_ptr<Configuration::BuildConfig> config_;
};

class NotificationActivationHandlerFactory final {
public:
    explicit NotificationActivationHandlerFactory(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory,
                                                  std::shared_ptr<Configuration::BuildConfig> config =
                                                      Configuration::BuildConfig::Instance());
    [[nodiscard]] static std::shared_ptr<NotificationActivationHandlerFactory> Create(plat::ioc::Resolver& resolver);

    // The chain (share, `mainProcHandler` when given, SMS-or-app, welcome) as a composite.
    [[nodiscard]] std::shared_ptr<INotificationActivationHandler> Create(
        std::shared_ptr<INotificationActivationHandler> mainProcHandler);
    // The window process's chain, with the router.
    [[nodiscard]] std::shared_ptr<INotificationActivationHandler> CreateMainProcHandler();

private:
    const std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;
    const std::shared_ptr<Configuration::BuildConfig> config_;
};

}  // namespace LinkdeckSession::Notifications
