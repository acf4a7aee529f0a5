#include <memory>
#include <string>

#include <plat/ioc/Component.h>
#include <plat/ioc/Container.h>

#include "Common/Ipc/IIpcConnectableDuplexPipe.h"
#include "Common/Ipc/IIpcDuplexPipe.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/AppServiceConsumerRouter.h"
#include "CommonUniversal/AppService/AppServicePipe.h"
#include "CommonUniversal/AppService/IAppServicePipe.h"
#include "CommonUniversal/AppService/SafeAppServiceConnection.h"
#include "CommonUniversal/Background/BackgroundTaskKeeper.h"
#include "DadAV/IPhoneTriggerConsumer.h"
#include "InstallConditions.h"
#include "LinkdeckBtPwa/WebObjects/Drivers/DriverUpdater.h"
#include "LinkdeckBtPwa/WebObjects/Handsfree/HandsfreeServiceWrapper.h"
#include "LinkdeckPwa/ExternalAppCommunication/ExternalAppServiceRequestHandler.h"
#include "LinkdeckPwa/WebObjects/ExternalAppCommunication/ExternalAppServiceDelegator.h"
#include "LinkdeckPwa/WebObjects/Networking/IHttpClientProvider.h"
#include "LinkdeckPwa/WebObjects/OS/AudioStateNotifier.h"
#include "LinkdeckPwa/WebObjects/OS/FocusAssistStateProvider.h"
#include "LinkdeckPwa/WebObjects/OS/ISystemEventNotifier.h"
#include "LinkdeckPwa/WebObjects/OS/SystemEventNotifier.h"
#include "LinkdeckSession/Backend/SafeHttpClientProvider.h"
#include "LinkdeckSession/Container/Installers.h"
#include "LinkdeckSession/Container/ObjectNames.h"
#include "LinkdeckSession/DesktopProcess/DesktopProcessLauncher.h"
#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"
#include "LinkdeckSession/DesktopProcess/TrayIconEventHandler.h"
#include "LinkdeckSession/Handsfree/HandsfreeConfig.h"
#include "LinkdeckSession/Handsfree/HandsfreeServiceAdapter.h"
#include "LinkdeckSession/Handsfree/HandsfreeTaskHandler.h"
#include "LinkdeckSession/Handsfree/HandsfreeTaskRouter.h"
#include "LinkdeckSession/Handsfree/HandsfreeUiProxy.h"
#include "LinkdeckSession/JavascriptEngine/IJsEngineController.h"
#include "LinkdeckSession/JavascriptEngine/JsEngineManager.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/IJsEnginePolyfillFactory.h"
#include "LinkdeckSession/JavascriptEngine/Polyfill/PolyfillFactory.h"
#include "LinkdeckSession/JavascriptEngine/ScriptCache.h"
#include "LinkdeckSession/JavascriptEngine/ScriptLoader.h"
#include "LinkdeckSession/JavascriptEngine/ScriptLoading.h"
#include "LinkdeckSession/JavascriptEngine/ScriptNetworkLoader.h"
#include "LinkdeckSession/Log/LogLevelNotifier.h"

namespace LinkdeckSession::Container {

using LinkdeckPwa::Feature;
using plat::ioc::Component;

void JsEngineInstaller::Install(plat::ioc::Container& container) {
    if (!detail::HasFeature(Feature::BackgroundWorker)) {
        return;
    }
    using namespace LinkdeckSession::JavascriptEngine;
    container.Register(Component<JsEngineManager>().For<IJsEngineController>());
    container.Register(Component<Polyfill::PolyfillFactory>().For<Polyfill::IJsEnginePolyfillFactory>());
    container.Register(Component<ScriptCache>().For<IJsEngineScriptCache>());
    container.Register(Component<ScriptNetworkLoader>().For<IJsEngineNetworkScriptLoader>());
    container.Register(Component<ScriptLoader>().For<IJsEngineScriptLoader>());
    container.Register(Component<Backend::SafeHttpClientProvider>()
                           .For<LinkdeckPwa::WebObjects::Networking::IHttpClientProvider>()
                           .UsingFactory([](plat::ioc::Resolver& resolver) {
                               return std::make_shared<Backend::SafeHttpClientProvider>(
                                   resolver.Component<Backend::CertificatePinningHandler>("certHandler"));
                           }));
}

void DesktopProcessInstaller::Install(plat::ioc::Container& container) {
    if (!detail::HasFeature(Feature::DesktopProcess)) {
        return;
    }
    using namespace LinkdeckPwa::WebObjects::OS;
    container.Register(Component<DesktopProcess::DesktopProcessLauncher>()
                           .For<DesktopProcess::IDesktopProcessLauncher>());
    container.Register(Component<DesktopProcess::TrayIconEventHandler>());
    container.Register(Component<SystemEventNotifier>().For<ISystemEventNotifier>());
    container.Register(Component<FocusAssistStateProvider>());
    container.Register(Component<AudioStateNotifier>());
    container.Register(Component<Log::LogLevelNotifier>());
}

void HandsfreeInstaller::Install(plat::ioc::Container& container) {
    if (!detail::HasFeature(Feature::Handsfree)) {
        return;
    }
    using LinkdeckBtPwa::Handsfree::HandsfreeServiceWrapper;
    container.Register(Component<HandsfreeServiceWrapper>()
                           .For<DadAV::IPhoneTriggerConsumer, HandsfreeServiceWrapper>());
    container.Register(Component<LinkdeckBtPwa::WebObjects::Drivers::DriverUpdater>());
    container.Register(Component<Handsfree::HandsfreeConfig>());
    // The plumbing reaches the web object through its own seams, over the one wrapper.
    container.Register(Component<Handsfree::HandsfreeUiProxy>().UsingFactory([](plat::ioc::Resolver& resolver) {
        return Handsfree::HandsfreeUiProxy::Make(
            Handsfree::HandsfreeServiceAdapter::Make(resolver.Component<HandsfreeServiceWrapper>("hfService")));
    }));
    container.Register(Component<Handsfree::HandsfreeTaskRouter>());
    container.Register(Component<Handsfree::HandsfreeTaskHandler>().UsingFactory([](plat::ioc::Resolver& resolver) {
        return std::make_shared<Handsfree::HandsfreeTaskHandler>(
            Handsfree::HandsfreeServiceAdapter::Make(resolver.Component<HandsfreeServiceWrapper>("hfService")));
    }));
}

void AppServiceInstaller::Install(plat::ioc::Container& container) {
    using namespace Brindlewave::AppService;
    container.Register(Component<AppServiceConsumerRouter>());
    container.Register(Component<SafeAppServiceConnection>().LifestyleTransient());
    container.Register(Component<Brindlewave::Background::BackgroundTaskKeeper>().LifestyleTransient());
    if (!detail::HasFeature(Feature::ExternalAppServiceProvider)) {
        return;
    }
    using namespace LinkdeckPwa::ExternalAppCommunication;
    container.Register(Component<LinkdeckPwa::WebObjects::ExternalAppCommunication::ExternalAppServiceDelegator>());
    container.Register(Component<ExternalAppServiceRequestHandler>());
    // It also answers as IAppServicePipe: the consumer below takes its pipe by that type.
    container.Register(Component<AppServicePipe>()
                           .For<Brindlewave::Ipc::IIpcDuplexPipe,
                                Brindlewave::Ipc::IIpcConnectableDuplexPipe, IAppServicePipe>()
                           .Named(std::string(ObjectNames::ExternalAppServicePipe)));
    container.Register(Component<AppServiceConsumer>()
                           .Named(std::string(ObjectNames::ExternalAppServiceConsumer))
                           .DependsOn<IAppServicePipe>(std::string(ObjectNames::ExternalAppServicePipe)));
}

const Brindlewave::DI::ClassContainer::Installers& Installers::All() {
    static const Brindlewave::DI::ClassContainer::Installers all = {
        std::make_shared<CommonInstaller>(),
        std::make_shared<FactoriesInstaller>(),
        std::make_shared<NotificationsInstaller>(),
        std::make_shared<CommonObjectsInstaller>(),
        std::make_shared<ConnectivityObjectsInstaller>(),
        std::make_shared<NotificationsObjectsInstaller>(),
        std::make_shared<MediaShareObjectsInstaller>(),
        std::make_shared<BluetoothObjectsInstaller>(),
        std::make_shared<BleInstaller>(),
        std::make_shared<PairingInstaller>(),
        std::make_shared<JsEngineInstaller>(),
        std::make_shared<DesktopProcessInstaller>(),
        std::make_shared<HandsfreeInstaller>(),
        std::make_shared<AppServiceInstaller>(),
    };
    return all;
}

}  // namespace LinkdeckSession::Container
