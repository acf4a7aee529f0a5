/*
 * Builds two chains of handlers, one for incoming pushes and one for toast activations, out of the
 * configured features and the class container. Each factory takes the middle handler from its
 * caller, or resolves a router for that slot when the main-process variant is asked for. The
 * compose helpers choose which handlers get in and in what order; the factories supply the means
 * to make them and hand the finished list to a composite under the argument name "handlers".
 */
#include "LinkdeckSession/Notifications/NotificationHandlerFactories.h"

#include "ChainSupport.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckSession::Notifications {

using Brindlewave::UiCommon::Logger;
using detail::Required;

namespace {

// `Handler` resolved from the container, as the chain's element type.
template <typename Element, typename Handler>
std::function<std::shared_ptr<Element>()> Resolving(const std::shared_ptr<Brindlewave::Factory::IClassFactory>& factory) {
    // The closure holds a reference to the caller's pointer, not a copy, so it must not outlive
    // the factory object that owns `_classFactory`. Both callers pass it as a temporary straight
    // into a compose call.
    return [&factory]() -> std::shared_ptr<Element> { return factory->Resolve<Handler>(); };
}

}  // namespace

PushNotificationHandlerFactory::PushNotificationHandlerFactory(
    std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory, std::shared_ptr<Configuration::BuildConfig> config)
    : _classFactory(Required(std::move(classFactory), "classFactory")), config_(Required(std::move(config), "config")) {}

std::shared_ptr<PushNotificationHandlerFactory> PushNotificationHandlerFactory::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<PushNotificationHandlerFactory>(
        resolver.Component<Brindlewave::Factory::IClassFactory>("classFactory"));
}

std::shared_ptr<IPushNotificationHandler> PushNotificationHandlerFactory::Create(
    std::shared_ptr<IPushNotificationHandler> mainProcHandler) {
    Logger::LogFunction("Create");
    // The share and app/SMS handlers go in as makers, so the container builds one only if the
    // feature list admits it. The middle handler already exists and is moved in.
    auto handlers = ComposePushHandlersFrom(
        config_->Features(), Resolving<IPushNotificationHandler, PushNotificationHandlerPushShare>(_classFactory),
        std::move(mainProcHandler), Resolving<IPushNotificationHandler, PushNotificationHandlerAppSms>(_classFactory));
    return _classFactory->Resolve<PushNotificationHandlerComposite>(
        plat::ioc::Arguments().Add("handlers", std::move(handlers)));
}

std::shared_ptr<PushNotificationAdapter> PushNotificationHandlerFactory::CreateMainProcHandler() {
    Logger::LogFunction("CreateMainProcHandler");
    // With the router in the middle slot, a share push reaches the share handler before the router
    // looks at the window. The adapter then goes around the whole chain, because it takes raw
    // notifications while the chain takes parsed ones.
    std::shared_ptr<IPushNotificationHandler> chain = Create(_classFactory->Resolve<PushNotificationRouter>());
    return _classFactory->Resolve<PushNotificationAdapter>(plat::ioc::Arguments().Add("handler", std::move(chain)));
}

NotificationActivationHandlerFactory::NotificationActivationHandlerFactory(
    std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory, std::shared_ptr<Configuration::BuildConfig> config)
    : _classFactory(Required(std::move(classFactory), "classFactory")), config_(Required(std::move(config), "config")) {}

std::shared_ptr<NotificationActivationHandlerFactory> NotificationActivationHandlerFactory::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<NotificationActivationHandlerFactory>(
        resolver.Component<Brindlewave::Factory::IClassFactory>("classFactory"));
}

std::shared_ptr<INotificationActivationHandler> NotificationActivationHandlerFactory::Create(
    std::shared_ptr<INotificationActivationHandler> mainProcHandler) {
    Logger::LogFunction("Create");
    using Element = INotificationActivationHandler;
    auto handlers = ComposeActivationHandlersFrom(
        config_->Features(), Resolving<Element, NotificationActivationHandlerShare>(_classFactory),
        std::move(mainProcHandler), Resolving<Element, NotificationActivationHandlerSmsOrApp>(_classFactory),
        Resolving<Element, NotificationActivationHandlerWelcome>(_classFactory));
    return _classFactory->Resolve<NotificationActivationHandlerComposite>(
        plat::ioc::Arguments().Add("handlers", std::move(handlers)));
}

std::shared_ptr<INotificationActivationHandler> NotificationActivationHandlerFactory::CreateMainProcHandler() {
    Logger::LogFunction("CreateMainProcHandler");
    // The composite is returned as it is, without an adapter around it as in the push variant.
    return Create(_classFactory->Resolve<NotificationActivationRouter>());
}

}  // namespace LinkdeckSession::Notifications
