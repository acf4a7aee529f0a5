#include <memory>

#include <plat/ioc/Component.h>
#include <plat/ioc/Container.h>

#include "LinkdeckPwa/DiskIoOperations.h"
#include "LinkdeckPwa/DiskUtils.h"
#include "LinkdeckPwa/WebObjects/ActiveDeviceIndicator.h"
#include "LinkdeckPwa/WebObjects/App/AppBlockedStateProvider.h"
#include "LinkdeckPwa/WebObjects/App/AppController.h"
#include "LinkdeckPwa/WebObjects/App/AppExitHandler.h"
#include "LinkdeckPwa/WebObjects/App/AppPropertiesProvider.h"
#include "LinkdeckPwa/WebObjects/App/AppSuspendHandler.h"
#include "LinkdeckPwa/WebObjects/App/AppThemeManager.h"
#include "LinkdeckPwa/WebObjects/ClipboardProvider.h"
#include "LinkdeckPwa/WebObjects/Config/ISettingsUpdater.h"
#include "LinkdeckPwa/WebObjects/Config/SettingsUpdater.h"
#include "LinkdeckPwa/WebObjects/Config/SupportedFeaturesProvider.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerDragOutHandler.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerDropHandler.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerInputListener.h"
#include "LinkdeckPwa/WebObjects/Crypto/Decryptor.h"
#include "LinkdeckPwa/WebObjects/Crypto/KeyPersister.h"
#include "LinkdeckPwa/WebObjects/Crypto/KeyStore.h"
#include "LinkdeckPwa/WebObjects/DataStructures/ObjectDictionaryFactory.h"
#include "LinkdeckPwa/WebObjects/Disk/ContainerFilePicker.h"
#include "LinkdeckPwa/WebObjects/Disk/DiskSettings.h"
#include "LinkdeckPwa/WebObjects/Disk/FilesFutureAccessListManager.h"
#include "LinkdeckPwa/WebObjects/Disk/FilesZipper.h"
#include "LinkdeckPwa/WebObjects/Disk/LocalCacheFilesProvider.h"
#include "LinkdeckPwa/WebObjects/Disk/ShareStorageAccessWrapper.h"
#include "LinkdeckPwa/WebObjects/EmojiSelectorProvider.h"
#include "LinkdeckPwa/WebObjects/EnergySaverListener.h"
#include "LinkdeckPwa/WebObjects/ErrorReportingController.h"
#include "LinkdeckPwa/WebObjects/ExternalAppCommunication/ShareOperationDelegator.h"
#include "LinkdeckPwa/WebObjects/GenericToastCreator.h"
#include "LinkdeckPwa/WebObjects/HostNameProvider.h"
#include "LinkdeckPwa/WebObjects/IInitArgsProvider.h"
#include "LinkdeckPwa/WebObjects/IToastCreator.h"
#include "LinkdeckPwa/WebObjects/InitArgsProvider.h"
#include "LinkdeckPwa/WebObjects/Internal/EasterEggs.h"
#include "LinkdeckPwa/WebObjects/InternetConnectedListener.h"
#include "LinkdeckPwa/WebObjects/LocalCache/LocalCache.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/ILocalStorage.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverJson.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverSettings.h"
#include "LinkdeckPwa/WebObjects/LogWrapper.h"
#include "LinkdeckPwa/WebObjects/MSStoreActions.h"
#include "LinkdeckPwa/WebObjects/NetworkInformationProvider.h"
#include "LinkdeckPwa/WebObjects/Networking/CookieLogger.h"
#include "LinkdeckPwa/WebObjects/Networking/WifiController.h"
#include "LinkdeckPwa/WebObjects/OS/SystemThemeProvider.h"
#include "LinkdeckPwa/WebObjects/Push/PushManagerFactory.h"
#include "LinkdeckPwa/WebObjects/Push/WnsPushManagerFactory.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotifListener.h"
#include "LinkdeckPwa/WebObjects/Push/PushNotificationDataHandler.h"
#include "LinkdeckPwa/WebObjects/RegistryWrapper.h"
#include "LinkdeckPwa/WebObjects/ResourceProvider.h"
#include "LinkdeckPwa/WebObjects/ToastActivator.h"
#include "LinkdeckPwa/WebObjects/UrlLauncher.h"
#include "LinkdeckPwa/WebObjects/VersionProvider.h"
#include "LinkdeckPwa/WebObjects/WebRtc/WebRTCObjectFactory.h"
#include "LinkdeckSession/Configuration/FeatureApprover.h"
#include "LinkdeckSession/Container/Installers.h"
#include "LinkdeckSession/Container/LocalStorageSelector.h"
#include "Utils/Registry/IRegistryProvider.h"
#include "Utils/Registry/RegistryHelper.h"
#include "Utils/Registry/RegistryProvider.h"
#include "plat/registry/Registry.h"

namespace LinkdeckSession::Container {

using plat::ioc::Component;
using plat::ioc::Resolver;

void CommonObjectsInstaller::Install(plat::ioc::Container& container) {
    using namespace LinkdeckPwa::WebObjects;
    container.Register(Component<LinkdeckPwa::WebRTCObjectFactory>());
    container.Register(Component<LogWrapper>());
    container.Register(Component<LocaleProvider>());
    container.Register(Component<HostNameProvider>());
    container.Register(Component<VersionProvider>());
    container.Register(Component<ResourceProvider>());
    container.Register(Component<ToastActivator>().For<ToastActivator, IToastActivator>());
    container.Register(Component<InitArgsProvider>().For<IInitArgsProvider>());
    container.Register(Component<Internal::EasterEggs>());
    container.Register(Component<EmojiSelectorProvider>());
    container.Register(Component<EnergySaverListener>());
    container.Register(Component<ErrorReportingController>());
    // The registry itself is the platform's, supplied by the shell's installers.
    container.Register(Component<Utils::Registry::RegistryProvider>()
                           .For<Utils::Registry::IRegistryProvider>()
                           .UsingFactory([](Resolver& resolver) {
                               return std::make_shared<Utils::Registry::RegistryProvider>(
                                   resolver.Component<plat::registry::IRegistry>("registry"));
                           }));
    container.Register(Component<Utils::Registry::RegistryHelper>().UsingFactory([](Resolver& resolver) {
        return std::make_shared<Utils::Registry::RegistryHelper>(
            resolver.Component<Utils::Registry::IRegistryProvider>("provider"));
    }));
    container.Register(Component<RegistryWrapper>());
    container.Register(Component<UrlLauncher>().LifestyleTransient());
    container.Register(Component<ExternalAppCommunication::ExternalShareProvider>());
    container.Register(Component<Config::SupportedFeaturesProvider>());
    container.Register(Component<NetworkInformationProvider>());
    container.Register(Component<LocalStorage::LocalStorageOverJson>().For<LocalStorage::ILocalStorage>());
    container.Register(Component<LocalStorage::LocalStorageOverSettings>().For<LocalStorage::ILocalStorage>());
    container.AddHandlerSelector(std::make_shared<LocalStorageSelector>());
    container.Register(Component<LocalCache::LocalCache>());
    container.Register(Component<Config::SettingsUpdater>().For<Config::ISettingsUpdater>());
    container.Register(
        Component<LinkdeckSession::Configuration::FeatureApprover>().UsingFactory([](Resolver& resolver) {
            return std::make_shared<LinkdeckSession::Configuration::FeatureApprover>(
                resolver.Component<Config::ISettingsUpdater>("settingsUpdater"));
        }));
    container.Register(Component<App::AppSuspendHandler>());
    container.Register(Component<OS::SystemThemeProvider>());
    container.Register(Component<App::AppThemeManager>());
    container.Register(Component<Networking::WifiController>());
    container.Register(Component<Networking::CookieLogger>());
    container.Register(Component<LinkdeckPwa::WebObjects::Container::ContainerInputListener>());
    container.Register(Component<LinkdeckPwa::PushManagerFactory>());
    container.Register(Component<LinkdeckPwa::WnsPushManagerFactory>());
    container.Register(Component<ActiveDeviceIndicator>());
    container.Register(Component<DataStructures::ObjectDictionaryFactory>());
    container.Register(Component<Crypto::KeyPersister>().UsingFactory([](Resolver& resolver) {
        return Crypto::KeyPersister::Create(resolver.Component<Crypto::KeyStore>("store"));
    }));
    container.Register(Component<Crypto::Decryptor>().UsingFactory([](Resolver& resolver) {
        return Crypto::Decryptor::Create(resolver.Component<Crypto::KeyStore>("store"));
    }));
    container.Register(Component<Crypto::KeyStore>());
    container.Register(Component<App::AppPropertiesProvider>());
    container.Register(Component<App::AppController>());
    // The navigator resolves it at every attempt and the page sets it, so it must exist.
    container.Register(Component<App::AppBlockedStateProvider>());
    container.Register(Component<AnalyticsEnvironmentProvider>());
}

void ConnectivityObjectsInstaller::Install(plat::ioc::Container& container) {
    container.Register(Component<LinkdeckPwa::WebObjects::InternetConnectedListener>());
}

void NotificationsObjectsInstaller::Install(plat::ioc::Container& container) {
    using namespace LinkdeckPwa::WebObjects;
    container.Register(Component<GenericToastCreator>().For<GenericToastCreator, IToastCreator>());
    container.Register(Component<PushNotifListener>().For<PushNotifListener, IPushNotifListener>());
}

void MediaShareObjectsInstaller::Install(plat::ioc::Container& container) {
    using namespace LinkdeckPwa::WebObjects;
    container.Register(Component<ExternalAppCommunication::ShareOperationDelegator>());
    container.Register(
        Component<Push::PushNotificationDataHandler>()
            .For<Push::PushNotificationDataHandler, Push::IPushNotificationDataHandler>());
    container.Register(Component<LinkdeckPwa::DiskIoOperationsFactory>());
    container.Register(Component<LinkdeckPwa::DiskUtils>());
    container.Register(Component<Disk::FilesZipper>());
    container.Register(Component<Disk::LocalCacheFilesProvider>());
    container.Register(Component<Disk::ContainerFilePicker>());
    container.Register(Component<LinkdeckPwa::WebObjects::Container::ContainerDropHandler>());
    container.Register(Component<LinkdeckPwa::WebObjects::Container::ContainerDragOutHandler>());
    container.Register(Component<App::AppExitHandler>());
    container.Register(Component<ClipboardProvider>());
    container.Register(Component<MSStoreActions>());
    container.Register(Component<Disk::FilesFutureAccessListManager>());
    container.Register(Component<Disk::ShareStorageAccessWrapper>());
    container.Register(
        Component<Disk::UserSelectedDownloadsFolderPathProvider>().UsingFactory([](Resolver& resolver) {
            return Disk::UserSelectedDownloadsFolderPathProvider::CreateUserSelectedDownloadsFolderPathProvider(
                resolver.Component<LocalStorage::ILocalStorage>("localStorage"));
        }));
}

}  // namespace LinkdeckSession::Container
