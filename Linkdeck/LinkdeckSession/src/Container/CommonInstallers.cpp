#include <plat/ioc/Component.h>
#include <plat/ioc/Container.h>

#include "Common/Cipher/ICipher.h"
#include "Common/Cipher/PassthroughCipher.h"
#include "Common/Encryption/Encryption.h"
#include "Common/LocalSettings/ILocalSettings.h"
#include "Common/LocalSettings/LocalSettings.h"
#include "InstallConditions.h"
#include "LinkdeckPwa/WebObjects/NotificationCountUpdater.h"
#include "LinkdeckSession/Backend/CertificatePinningHandler.h"
#include "LinkdeckSession/Backend/CertificatesProvider.h"
#include "LinkdeckSession/Backend/ITrustedCertificatesProvider.h"
#include "LinkdeckSession/Backend/PinningHandler.h"
#include "LinkdeckSession/Cipher/EncryptingCipher.h"
#include "LinkdeckSession/Container/Installers.h"
#include "LinkdeckSession/Container/ObjectNames.h"
#include "LinkdeckSession/IWebObjectProvider.h"
#include "LinkdeckSession/Notifications/NotificationActivationHandlers.h"
#include "LinkdeckSession/Notifications/NotificationHandlerFactories.h"
#include "LinkdeckSession/Notifications/NotificationsUtils.h"
#include "LinkdeckSession/Notifications/PushNotificationAdapter.h"
#include "LinkdeckSession/Notifications/PushNotificationHandlers.h"
#include "LinkdeckSession/WebObjectProvider.h"
#include "LinkdeckSession/WebObjects/WebObjectsFactory.h"
#include "LinkdeckSession/WebObjects/WebObjectsPartFactories.h"

namespace LinkdeckSession::Container {

using plat::ioc::Component;

void CommonInstaller::Install(plat::ioc::Container& container) {
    namespace Backend = LinkdeckSession::Backend;
    using Brindlewave::Cipher::ICipher;
    container.Register(Component<WebObjectProvider>().For<IWebObjectProvider>());
    container.Register(Component<Brindlewave::LocalSettings::LocalSettings>()
                           .For<Brindlewave::LocalSettings::ILocalSettings>());
    container.Register(Component<Backend::PinningHandler>()
                           .For<Backend::CertificatePinningHandler>()
                           .UsingFactory([](plat::ioc::Resolver& resolver) {
                               return std::make_shared<Backend::PinningHandler>(
                                   resolver.Component<Backend::ITrustedCertificatesProvider>("certProvider"));
                           }));
    container.Register(
        Component<Backend::CertificatesProvider>().For<Backend::ITrustedCertificatesProvider>());
    container.Register(Component<Brindlewave::Encryption::Encryption>());
    container.Register(Component<Cipher::EncryptingCipher>()
                           .For<ICipher>()
                           .LifestyleTransient()
                           .IsDefault());
    container.Register(Component<Brindlewave::Cipher::PassthroughCipher>()
                           .For<ICipher>()
                           .Named(std::string(ObjectNames::CipherPassthrough))
                           .LifestyleTransient());
}

void FactoriesInstaller::Install(plat::ioc::Container& container) {
    using namespace LinkdeckSession::WebObjects;
    container.Register(Component<WebObjectsFactory>());
    container.Register(Component<WebObjectsCommonFactory>());
    container.Register(Component<WebObjectsNotificationsFactory>());
    container.Register(Component<WebObjectsMediaShareFactory>());
    container.Register(Component<WebObjectsBluetoothFactory>());
    container.Register(Component<Notifications::PushNotificationHandlerFactory>());
}

void NotificationsInstaller::Install(plat::ioc::Container& container) {
    using namespace LinkdeckSession::Notifications;
    container.Register(Component<NotificationsUtils>().For<INotificationsUtils>());
    container.Register(Component<PushNotificationHandlerAppSms>());
    container.Register(Component<PushNotificationHandlerPushShare>());
    container.Register(Component<PushNotificationRouter>());
    container.Register(Component<PushNotificationHandlerComposite>());
    container.Register(Component<PushNotificationAdapter>());
    container.Register(Component<NotificationActivationHandlerSmsOrApp>());
    container.Register(Component<NotificationActivationHandlerShare>());
    // Without it the activation handler factory leaves the welcome toast's activations alone.
    if (detail::HasFeature(LinkdeckPwa::Feature::WelcomeToast)) {
        container.Register(Component<NotificationActivationHandlerWelcome>());
    }
    container.Register(Component<NotificationActivationHandlerComposite>());
    container.Register(Component<NotificationActivationHandlerFactory>());
    container.Register(Component<NotificationActivationRouter>());
    container.Register(Component<LinkdeckPwa::WebObjects::NotificationCountUpdater>());
}

}  // namespace LinkdeckSession::Container
