#include "LinkdeckSession/WebObjects/WebObjectsPartFactories.h"

#include <algorithm>

// First: a header below opens a Brindlewave::Utils that would hide ::Utils from it.
#include "BluetoothPairing/DualPairingDeviceProvider.h"
#include <map>
#include <string>

#include <plat/Exception.h>
#include <plat/ioc/Arguments.h>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "Common/Cipher/ICipher.h"
#include "Common/Encryption/Encryption.h"
#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "LinkdeckBtPwa/WebObjects/Drivers/DriverUpdater.h"
#include "LinkdeckBtPwa/WebObjects/Handsfree/HandsfreeServiceWrapper.h"
#include "LinkdeckPwa/ExternalAppCommunication/ExternalAppServiceRequestHandler.h"
#include "LinkdeckPwa/WebObjects/ExternalAppCommunication/ExternalAppServiceDelegator.h"
#include "LinkdeckPwa/WebObjects/OS/AudioStateNotifier.h"
#include "LinkdeckPwa/WebObjects/OS/FocusAssistStateProvider.h"
#include "LinkdeckPwa/WebObjects/OS/ISystemEventNotifier.h"
#include "LinkdeckPwa/WebObjects/OS/SystemEventNotifier.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Container/ObjectNames.h"
#include "LinkdeckSession/DesktopProcess/TrayIconEventHandler.h"
#include "LinkdeckSession/Resources.h"
#include "LinkdeckSession/Utils/EnvironmentPropertiesProvider.h"
#include "LinkdeckSession/WebObjects/PhoneUnlockFactory.h"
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
#include "LinkdeckBtPwa/WebObjects/Ble/AncsGattServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Ble/BleConnectionManagerWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Ble/BleInfoProvider.h"
#include "LinkdeckBtPwa/WebObjects/Ble/PingGattServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtAdapterInfoProvider.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtDiscovery.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtUtilsWrapper.h"
#include "LinkdeckBtPwa/WebObjects/BtConnectionMonitor.h"
#include "LinkdeckBtPwa/WebObjects/BtConnectionService.h"
#include "LinkdeckBtPwa/WebObjects/ConnectionPolicy.h"
#include "LinkdeckBtPwa/WebObjects/Connectivity/RadioStateProvider.h"
#include "LinkdeckBtPwa/WebObjects/DeviceInfoProvider.h"
#include "LinkdeckBtPwa/WebObjects/Drivers/DriverVerifier.h"
#include "LinkdeckBtPwa/WebObjects/GenericRfcommService.h"
#include "LinkdeckBtPwa/WebObjects/Input/HidServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Input/InputContextWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Obex/ObexPhonebookServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Obex/ObexSmsServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Pairing/BtPairingManagerWrapper.h"

namespace LinkdeckSession::WebObjects {

using Brindlewave::Factory::IClassFactory;
using LinkdeckPwa::Feature;
using plat::jsengine::NativeObject;
using plat::jsengine::NativeObjectDictionary;

namespace {

bool HasFeature(Feature feature) {
    const auto features = Configuration::BuildConfig::Instance()->Features();
    return std::find(features.begin(), features.end(), feature) != features.end();
}

// `object` as the script class `Concrete` the binder knows it by.
template <typename Concrete, typename Service>
NativeObject AsScriptObject(const std::shared_ptr<Service>& object) {
    auto concrete = std::dynamic_pointer_cast<Concrete>(object);
    if (!concrete) {
        throw plat::InvalidCastException("The component for " + plat::ioc::TypeName<Service>() + " is not a " +
                                         plat::ioc::TypeName<Concrete>());
    }
    return NativeObject::Of(std::move(concrete));
}

// The component resolved as `Service`, handed to script as `Concrete`.
template <typename Concrete, typename Service = Concrete>
NativeObject Resolved(IClassFactory& factory, const plat::ioc::Arguments& arguments = {}) {
    return AsScriptObject<Concrete>(factory.Resolve<Service>(arguments));
}

// The selector picks one of two stores; script sees whichever it is.
NativeObject LocalStorageObject(const std::shared_ptr<LinkdeckPwa::WebObjects::LocalStorage::ILocalStorage>& storage) {
    using namespace LinkdeckPwa::WebObjects::LocalStorage;
    if (auto json = std::dynamic_pointer_cast<LocalStorageOverJson>(storage)) {
        return NativeObject::Of(std::move(json));
    }
    return AsScriptObject<LocalStorageOverSettings>(storage);
}

}  // namespace

WebObjectsCommonFactory::WebObjectsCommonFactory(std::shared_ptr<IClassFactory> classFactory)
    : _classFactory(std::move(classFactory)) {}

std::shared_ptr<WebObjectsCommonFactory> WebObjectsCommonFactory::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<WebObjectsCommonFactory>(resolver.Component<IClassFactory>("classFactory"));
}

NativeObjectDictionary WebObjectsCommonFactory::CreateObjects(const ResourceMaps& resources, ApiVersion version) {
    using namespace LinkdeckPwa::WebObjects;
    auto& factory = *_classFactory;
    const auto config = Configuration::BuildConfig::Instance();
    const auto external = Config::ExternalConfig::GetInstance();

    // Every time: the script's log settings may have changed since the last dictionary.
    const auto logger = factory.Resolve<LogWrapper>();
    logger->Init(std::max(0, external->LogLevel() - 1), external->DisablePrivateLogs());
    if (HasFeature(Feature::DesktopProcess)) {
        // Start subscribes once, however often it is called.
        factory.Resolve<DesktopProcess::TrayIconEventHandler>()->Start();
    }
    const auto resourceProvider = factory.Resolve<ResourceProvider>(plat::ioc::Arguments{
        {"resources", resources.plain},
        {"resourcesFixed", resources.fixed},
        {"resourcesFlavored", resources.flavored},
        {"resourcesFlavoredFixed", resources.flavoredFixed}});

    NativeObjectDictionary objects;
    objects.Insert("WebRTCObjectFactory", Resolved<LinkdeckPwa::WebRTCObjectFactory>(factory));
    objects.Insert("Logger", NativeObject::Of(logger));
    objects.Insert("LocaleProvider", Resolved<LocaleProvider>(factory, {{"resources", resources.plain}}));
    objects.Insert("HostNameProvider", Resolved<HostNameProvider>(factory));
    objects.Insert("VersionProvider", Resolved<VersionProvider>(factory, {{"containerApiVersionMajor", version.major},
                                                                           {"containerApiVersionMinor", version.minor}}));
    objects.Insert("ResourceProvider", NativeObject::Of(resourceProvider));
    objects.Insert("PhoneUnlockSuggestion", NativeObject::Of(PhoneUnlockFactory::Create(*resourceProvider, factory)));
    objects.Insert("GenericToastCreator", Resolved<GenericToastCreator, IToastCreator>(factory));
    objects.Insert("InternetConnectedListener", Resolved<InternetConnectedListener>(factory));
    objects.Insert("InitArgsProvider", Resolved<InitArgsProvider, IInitArgsProvider>(factory));
    objects.Insert("EasterEggs", Resolved<Internal::EasterEggs>(factory));
    objects.Insert("ToastActivator", Resolved<ToastActivator>(factory));
    objects.Insert("uwpPushManager", Resolved<LinkdeckPwa::PushManagerFactory>(factory));
    objects.Insert("WnsPushManagerFactory", Resolved<LinkdeckPwa::WnsPushManagerFactory>(factory));
    objects.Insert("EmojiSelectorProvider", Resolved<EmojiSelectorProvider>(factory));
    objects.Insert("EnergySaverListener", Resolved<EnergySaverListener>(factory));
    objects.Insert("Config", NativeObject::Of(external));
    objects.Insert("ErrorReportingController", Resolved<ErrorReportingController>(factory));
    objects.Insert("SupportedFeaturesProvider",
                   Resolved<Config::SupportedFeaturesProvider>(
                       factory, {{"supportedFeatures", config->Features()}, {"btSupport", config->BluetoothSupport()}}));
    objects.Insert("SettingsUpdater", Resolved<Config::SettingsUpdater, Config::ISettingsUpdater>(factory));
    objects.Insert("NetworkInformationProvider", Resolved<NetworkInformationProvider>(factory));
    objects.Insert("AppSuspendHandler", Resolved<App::AppSuspendHandler>(factory));
    objects.Insert("WifiController", Resolved<Networking::WifiController>(factory));
    objects.Insert("CookieLogger", Resolved<Networking::CookieLogger>(factory));
    objects.Insert("ContainerInputListener", Resolved<LinkdeckPwa::WebObjects::Container::ContainerInputListener>(factory));
    objects.Insert("ActiveDeviceIndicator", Resolved<ActiveDeviceIndicator>(factory));
    objects.Insert("ObjectDictionaryFactory", Resolved<DataStructures::ObjectDictionaryFactory>(factory));
    objects.Insert("AppController", Resolved<App::AppController>(factory));
    // The navigator resolves it at every attempt and the page sets it through this entry.
    objects.Insert("AppBlockedStateProvider", Resolved<App::AppBlockedStateProvider>(factory));
    const auto properties = Utils::EnvironmentPropertiesProvider::GetProperties();
    objects.Insert("AppPropertiesProvider",
                   Resolved<App::AppPropertiesProvider>(
                       factory, {{"props", std::map<std::string, std::string>(properties.begin(), properties.end())}}));
    objects.Insert("KeyPersister", Resolved<Crypto::KeyPersister>(factory));
    objects.Insert("Decryptor", Resolved<Crypto::Decryptor>(factory));
    objects.Insert("AnalyticsEnvironmentProvider",
                   Resolved<AnalyticsEnvironmentProvider>(factory, {{"resourceProvider", resourceProvider}}));
    if (HasFeature(Feature::BackgroundWorker)) {
        objects.Insert("LocalStorage", LocalStorageObject(factory.Resolve<LocalStorage::ILocalStorage>()));
    }
    // Every time, as the store may be another one than last time.
    auto cipher = HasFeature(Feature::EncryptedLocalStorage)
                      ? factory.Resolve<Brindlewave::Cipher::ICipher>()
                      : factory.Resolve<Brindlewave::Cipher::ICipher>(Container::ObjectNames::CipherPassthrough);
    factory.Resolve<LocalStorage::ILocalStorage>()->SetCipher(std::move(cipher));
    // Init loads the key map once, however often it is called.
    factory.Resolve<Crypto::KeyStore>()->Init(factory.Resolve<Brindlewave::Encryption::Encryption>());
    if (HasFeature(Feature::UwpCache)) {
        objects.Insert("UwpLocalCache", Resolved<LocalCache::LocalCache>(factory));
    }
    if (!config->RunningHeadless()) {
        objects.Insert("ExternalShareProvider", Resolved<ExternalAppCommunication::ExternalShareProvider>(factory));
        objects.Insert("SystemThemeProvider", Resolved<OS::SystemThemeProvider>(factory));
        objects.Insert("AppThemeManager", Resolved<App::AppThemeManager>(factory, {{"resourceProvider", resourceProvider}}));
    }
    if (HasFeature(Feature::DesktopProcess)) {
        objects.Insert("SystemEventNotifier", Resolved<OS::SystemEventNotifier, OS::ISystemEventNotifier>(factory));
        objects.Insert("FocusAssistStateProvider", Resolved<OS::FocusAssistStateProvider>(factory));
        objects.Insert("AudioStateNotifier", Resolved<OS::AudioStateNotifier>(factory));
    }
    if (HasFeature(Feature::ExternalAppServiceProvider)) {
        const auto handler = factory.Resolve<LinkdeckPwa::ExternalAppCommunication::ExternalAppServiceRequestHandler>();
        const auto pipe =
            factory.Resolve<Brindlewave::Ipc::IIpcConnectableDuplexPipe>(Container::ObjectNames::ExternalAppServicePipe);
        const auto delegator = factory.Resolve<ExternalAppCommunication::ExternalAppServiceDelegator>();
        _initialized.InitOnce(handler, [&] { handler->Init(_classFactory, pipe, ResourcesFixed::GetString("AppServiceApiVersion")); });
        _initialized.InitOnce(delegator, [&] { delegator->Init(_classFactory, pipe); });
        objects.Insert("AppServiceRequestDelegator", NativeObject::Of(delegator));
    }
    if (HasFeature(Feature::Manageability)) {
        objects.Insert("RegistryWrapper", Resolved<RegistryWrapper>(factory));
    }
    return objects;
}

WebObjectsBluetoothFactory::WebObjectsBluetoothFactory(std::shared_ptr<IClassFactory> classFactory)
    : _classFactory(std::move(classFactory)) {}

std::shared_ptr<WebObjectsBluetoothFactory> WebObjectsBluetoothFactory::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<WebObjectsBluetoothFactory>(resolver.Component<IClassFactory>("classFactory"));
}

NativeObjectDictionary WebObjectsBluetoothFactory::CreateObjects() {
    NativeObjectDictionary objects;
    if (!Configuration::BuildConfig::Instance()->BluetoothSupport()) {
        return objects;
    }
    using namespace LinkdeckBtPwa::WebObjects;
    auto& factory = *_classFactory;
    // Resolved and initialised first, in this order: later objects look up earlier ones.
    const auto initShared = [this]<typename T>(std::shared_ptr<T> object) {
        _initialized.InitOnce(object, [&] { object->Init(_classFactory); });
        return object;
    };
    const auto ble = initShared(factory.Resolve<Ble::BleConnectionManagerWrapper>());
    const auto ancs = initShared(factory.Resolve<Ble::AncsGattServiceWrapper>());
    const auto bleInfo = initShared(factory.Resolve<Ble::BleInfoProvider>());
    // Transient: a new pair, initialised, for every dictionary.
    const auto classicPolicy = factory.Resolve<ConnectionPolicy>();
    classicPolicy->Init(_classFactory, false);
    const auto lePolicy = factory.Resolve<ConnectionPolicy>();
    lePolicy->Init(_classFactory, true);
    const auto pairing = initShared(factory.Resolve<Pairing::BtPairingManagerWrapper>());
    const auto ping = initShared(factory.Resolve<Ble::PingGattServiceWrapper>());
    const auto connection = initShared(factory.Resolve<BtConnectionService>());
    const auto monitor = initShared(factory.Resolve<BtConnectionMonitor>());
    const auto rfcomm = initShared(factory.Resolve<GenericRfcommService>());

    objects.Insert("ObexPhonebookService", Resolved<LinkdeckBtPwa::Obex::ObexPhonebookServiceWrapper>(factory));
    objects.Insert("ObexSmsService", Resolved<LinkdeckBtPwa::Obex::ObexSmsServiceWrapper>(factory));
    objects.Insert("RadioStateProvider", Resolved<Connectivity::RadioStateProvider>(factory));
    objects.Insert("DeviceInfoProvider", Resolved<DeviceInfoProvider>(factory));
    objects.Insert("BleConnectionService", NativeObject::Of(ble));
    objects.Insert("AncsService", NativeObject::Of(ancs));
    objects.Insert("BleInfoProvider", NativeObject::Of(bleInfo));
    objects.Insert("BtConnectionPolicy", NativeObject::Of(classicPolicy));
    objects.Insert("BleConnectionPolicy", NativeObject::Of(lePolicy));
    objects.Insert("BtPairingManager", NativeObject::Of(pairing));
    objects.Insert("BtAdapterInfoProvider", Resolved<Bluetooth::BtAdapterInfoProvider>(factory));
    objects.Insert("PingGattService", NativeObject::Of(ping));
    objects.Insert("BtConnectionService", NativeObject::Of(connection));
    objects.Insert("GenericRfcommService", NativeObject::Of(rfcomm));
    objects.Insert("BtConnectionMonitor", NativeObject::Of(monitor));
    objects.Insert("BtUtils", Resolved<Bluetooth::BtUtilsWrapper>(factory));
    objects.Insert("BtDiscovery", Resolved<Bluetooth::BtDiscovery>(factory));
    if (HasFeature(Feature::Handsfree)) {
        const auto handsfree = factory.Resolve<LinkdeckBtPwa::Handsfree::HandsfreeServiceWrapper>();
        _initialized.InitOnce(handsfree, [&] { handsfree->Init(factory.Resolve<Brindlewave::Bluetooth::IBtDeviceFactory>()); });
        objects.Insert("HandsfreeService", NativeObject::Of(handsfree));
        objects.Insert("DriverUpdater", Resolved<Drivers::DriverUpdater>(factory));
    }
    if (HasFeature(Feature::Hid)) {
        objects.Insert("HidService", NativeObject::Of(initShared(factory.Resolve<Input::HidServiceWrapper>())));
        objects.Insert("InputContext", Resolved<Input::InputContextWrapper>(factory));
        objects.Insert("DriverVerifier", Resolved<Drivers::DriverVerifier>(factory));
    }
    return objects;
}

WebObjectsNotificationsFactory::WebObjectsNotificationsFactory(std::shared_ptr<IClassFactory> classFactory)
    : _classFactory(std::move(classFactory)) {}

std::shared_ptr<WebObjectsNotificationsFactory> WebObjectsNotificationsFactory::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<WebObjectsNotificationsFactory>(resolver.Component<IClassFactory>("classFactory"));
}

NativeObjectDictionary WebObjectsNotificationsFactory::CreateObjects() {
    using namespace LinkdeckPwa::WebObjects;
    NativeObjectDictionary objects;
    objects.Insert("NotificationCountUpdater", Resolved<NotificationCountUpdater>(*_classFactory));
    objects.Insert("PushNotifListener", Resolved<PushNotifListener>(*_classFactory));
    return objects;
}

WebObjectsMediaShareFactory::WebObjectsMediaShareFactory(std::shared_ptr<IClassFactory> classFactory)
    : _classFactory(std::move(classFactory)) {}

std::shared_ptr<WebObjectsMediaShareFactory> WebObjectsMediaShareFactory::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<WebObjectsMediaShareFactory>(resolver.Component<IClassFactory>("classFactory"));
}

NativeObjectDictionary WebObjectsMediaShareFactory::CreateObjects() {
    using namespace LinkdeckPwa::WebObjects;
    auto& factory = *_classFactory;
    NativeObjectDictionary objects;
    objects.Insert("ShareOperationDelegator", Resolved<ExternalAppCommunication::ShareOperationDelegator>(factory));
    objects.Insert("PushNotificationDataHandler", Resolved<Push::PushNotificationDataHandler>(factory));
    objects.Insert("DiskIoOperationsFactory", Resolved<LinkdeckPwa::DiskIoOperationsFactory>(factory));
    objects.Insert("DiskUtils", Resolved<LinkdeckPwa::DiskUtils>(factory));
    objects.Insert("FilesZipper", Resolved<Disk::FilesZipper>(factory));
    objects.Insert("LocalCacheFilesProvider", Resolved<Disk::LocalCacheFilesProvider>(factory));
    objects.Insert("ContainerFilePicker", Resolved<Disk::ContainerFilePicker>(factory));
    objects.Insert("ContainerDropHandler", Resolved<LinkdeckPwa::WebObjects::Container::ContainerDropHandler>(factory));
    objects.Insert("ContainerDragOutHandler", Resolved<LinkdeckPwa::WebObjects::Container::ContainerDragOutHandler>(factory));
    objects.Insert("AppExitHandler", Resolved<App::AppExitHandler>(factory));
    objects.Insert("ClipboardProvider", Resolved<ClipboardProvider>(factory));
    objects.Insert("MSStoreActions", Resolved<MSStoreActions>(factory));
    objects.Insert("FilesFutureAccessListManager", Resolved<Disk::FilesFutureAccessListManager>(factory));
    objects.Insert("ShareStorageAccessWrapper", Resolved<Disk::ShareStorageAccessWrapper>(factory));
    objects.Insert("UserSelectedDownloadsFolderPathProvider", Resolved<Disk::UserSelectedDownloadsFolderPathProvider>(factory));
    return objects;
}

std::shared_ptr<WebObjectsFactory> WebObjectsFactory::Create(plat::ioc::Resolver& resolver) {
    const auto common = resolver.Component<WebObjectsCommonFactory>("webObjectsCommonFactory");
    const auto notifications = resolver.Component<WebObjectsNotificationsFactory>("webObjectsNotificationsFactory");
    const auto mediaShare = resolver.Component<WebObjectsMediaShareFactory>("webObjectsMediaShareFactory");
    const auto bluetooth = resolver.Component<WebObjectsBluetoothFactory>("webObjectsBluetoothFactory");
    return std::make_shared<WebObjectsFactory>([=](const ResourceMaps& resources, ApiVersion version) {
        return Parts{[=] { return common->CreateObjects(resources, version); },
                     [=] { return bluetooth->CreateObjects(); }, [=] { return notifications->CreateObjects(); },
                     [=] { return mediaShare->CreateObjects(); }};
    });
}

}  // namespace LinkdeckSession::WebObjects
