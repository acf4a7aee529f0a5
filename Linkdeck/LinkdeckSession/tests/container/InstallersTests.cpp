#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <plat/ioc/Exceptions.h>

#include "BleClient/BleHealthMonitor.h"
#include "BluetoothPairing/DualPairingDeviceProvider.h"
#include "BluetoothPairing/PairingDeviceWatcher.h"
#include "BluetoothUtils/Sdp/BluetoothDeviceSdpAwaiter.h"
#include "BluetoothUtils/Sdp/BluetoothDeviceSdpRecoveryDecorator.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Cipher/ICipher.h"
#include "Common/Cipher/PassthroughCipher.h"
#include "CommonUniversal/AppService/AppServiceConsumer.h"
#include "CommonUniversal/AppService/SafeAppServiceConnection.h"
#include "CommonUniversal/Background/BackgroundTaskKeeper.h"
#include "ContainerFixture.h"
#include "SessionTestSupport.h"
#include "LinkdeckSession/Container/ObjectNames.h"
#include "BluetoothPairing/DevicePairingProviders.h"
#include "DadAV/IPhoneTriggerConsumer.h"
#include "LinkdeckBtPwa/WebObjects/ConnectionPolicy.h"
#include "LinkdeckPwa/WebObjects/GenericToastCreator.h"
#include "LinkdeckPwa/WebObjects/IToastCreator.h"
#include "LinkdeckSession/Cipher/EncryptingCipher.h"
#include "LinkdeckSession/DesktopProcess/IDesktopProcessLauncher.h"
#include "LinkdeckSession/DesktopProcess/TrayIconEventHandler.h"
#include "LinkdeckSession/JavascriptEngine/IJsEngineController.h"
#include "LinkdeckPwa/WebObjects/OS/ISystemEventNotifier.h"

namespace LinkdeckSession::Container {
namespace {

using Configuration::BuildConfig;
using LinkdeckPwa::Feature;
using Testing::Edition;
using Testing::MakeEdition;
using Testing::ScopedSessionContainer;
namespace Pairing = Brindlewave::Bluetooth::Pairing;
namespace BleClient = Brindlewave::Bluetooth::BleClient;

// Whether the container has a component for T (named `name` when given). A component that is
// registered but cannot be built here (it needs a UI thread or the shell's components) counts
// as registered: only "no component for that service" means it was skipped.
template <typename T>
bool IsRegistered(plat::ioc::Container& container, std::string name = {}) {
    try {
        if (name.empty()) {
            (void)container.Resolve<T>();
        } else {
            (void)container.Resolve<T>(name);
        }
    } catch (const plat::ioc::ComponentNotFoundException& e) {
        return e.Service() != plat::ioc::TypeName<T>();
    } catch (const std::exception&) {
    }
    return true;
}

TEST(InstallersTest, AllIsTheFourteenInstallersInTableOrderMadeOnce) {
    const auto& all = Installers::All();
    const std::vector<const std::type_info*> expected = {
        &typeid(CommonInstaller),           &typeid(FactoriesInstaller),
        &typeid(NotificationsInstaller),    &typeid(CommonObjectsInstaller),
        &typeid(ConnectivityObjectsInstaller), &typeid(NotificationsObjectsInstaller),
        &typeid(MediaShareObjectsInstaller), &typeid(BluetoothObjectsInstaller),
        &typeid(BleInstaller),              &typeid(PairingInstaller),
        &typeid(JsEngineInstaller),         &typeid(DesktopProcessInstaller),
        &typeid(HandsfreeInstaller),        &typeid(AppServiceInstaller),
    };
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(typeid(*all[i]), *expected[i]) << "row " << i + 1;
    }
    EXPECT_EQ(&Installers::All(), &all);
    EXPECT_EQ(Installers::All().front(), all.front());
}

TEST(InstallersTest, TheWindowsBuildChoosesTheHealthMonitorAndTheDualPairingProvider) {
    struct Case {
        std::uint64_t build;
        bool win11Monitor;
        bool sv2Provider;
        const char* line;
    };
    for (const auto& [build, win11Monitor, sv2Provider, line] :
         std::vector<Case>{{19499, false, false, "creating BLE health monitor on win10."},
                           {19500, true, false, "NOT creating BLE health monitor on win11 and above."},
                           {22620, true, false, "NOT creating BLE health monitor on win11 and above."},
                           {22621, true, true, "NOT creating BLE health monitor on win11 and above."}}) {
        SCOPED_TRACE(build);
        ScopedSessionContainer session(MakeEdition(BuildConfig::Flavor::Zelvan, true, false, build));
        auto& container = session.Get();
        const auto monitor = container.Resolve<BleClient::IBleHealthMonitor>();
        EXPECT_EQ(dynamic_cast<BleClient::BleHealthMonitorWin11*>(monitor.get()) != nullptr, win11Monitor);
        EXPECT_EQ(dynamic_cast<BleClient::BleHealthMonitorWin10*>(monitor.get()) != nullptr, !win11Monitor);
        const auto dual = container.Resolve<Pairing::IDualPairingDeviceProvider>();
        EXPECT_EQ(dynamic_cast<Pairing::DualPairingDeviceProviderSV2*>(dual.get()) != nullptr, sv2Provider);
        EXPECT_EQ(Testing::LinesContaining(session.Log(), line), 1U);
        const auto lines = session.Log().Lines();
        const auto logged = std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
            return l.line.find(line) != std::string::npos;
        });
        ASSERT_NE(logged, lines.end());
        EXPECT_NE(logged->line.find("Install"), std::string::npos) << logged->line;
    }
}

TEST(InstallersTest, LifetimesAndForwardedServices) {
    ScopedSessionContainer session(MakeEdition(BuildConfig::Flavor::Quessel));
    auto& container = session.Get();
    using Brindlewave::Cipher::ICipher;

    const auto cipher = container.Resolve<ICipher>();
    EXPECT_NE(dynamic_cast<Cipher::EncryptingCipher*>(cipher.get()), nullptr);
    EXPECT_NE(container.Resolve<ICipher>(), cipher);
    const auto passthrough = container.Resolve<ICipher>(std::string(ObjectNames::CipherPassthrough));
    EXPECT_NE(dynamic_cast<Brindlewave::Cipher::PassthroughCipher*>(passthrough.get()), nullptr);
    EXPECT_NE(container.Resolve<ICipher>(std::string(ObjectNames::CipherPassthrough)), passthrough);

    using LinkdeckBtPwa::WebObjects::ConnectionPolicy;
    EXPECT_NE(container.Resolve<ConnectionPolicy>(), container.Resolve<ConnectionPolicy>());
    using Brindlewave::AppService::SafeAppServiceConnection;
    EXPECT_NE(container.Resolve<SafeAppServiceConnection>(), container.Resolve<SafeAppServiceConnection>());
    using Brindlewave::Background::BackgroundTaskKeeper;
    EXPECT_NE(container.Resolve<BackgroundTaskKeeper>(), container.Resolve<BackgroundTaskKeeper>());

    const auto toasts = container.Resolve<LinkdeckPwa::WebObjects::IToastCreator>();
    EXPECT_EQ(std::dynamic_pointer_cast<LinkdeckPwa::WebObjects::GenericToastCreator>(toasts),
              container.Resolve<LinkdeckPwa::WebObjects::GenericToastCreator>());
}

TEST(InstallersTest, PairingKindsAndSdpAwaitersAreResolvedByName) {
    ScopedSessionContainer session(MakeEdition(BuildConfig::Flavor::Zelvan));
    auto& container = session.Get();

    for (const std::string kind : {"LE", "CLASSIC"}) {
        const auto first = container.Resolve<Pairing::IPairingDeviceWatcher>(kind);
        EXPECT_NE(container.Resolve<Pairing::IPairingDeviceWatcher>(kind), first) << kind;
        EXPECT_TRUE(IsRegistered<Pairing::IDevicePairingProvider>(container, "IDevicePairingProvider" + kind));
    }
    EXPECT_EQ(container.Resolve<Pairing::IPairingInfoProvider>("IPairingInfoProviderLE"),
              container.Resolve<Pairing::IPairingInfoProvider>("IPairingInfoProviderLE"));

    using Brindlewave::Bluetooth::ISdpAwaiter;
    const plat::ioc::Arguments device{{"deviceId", std::string("BT-1")}};
    const auto awaiter = container.Resolve<ISdpAwaiter>(device);
    EXPECT_NE(dynamic_cast<Brindlewave::Bluetooth::BluetoothDeviceSdpRecoveryDecorator*>(awaiter.get()), nullptr);
    EXPECT_NE(container.Resolve<ISdpAwaiter>(device), awaiter);
    const auto plain = container.Resolve<ISdpAwaiter>("ISdpAwaiter", device);
    EXPECT_NE(dynamic_cast<Brindlewave::Bluetooth::BluetoothDeviceSdpAwaiter*>(plain.get()), nullptr);
}

TEST(InstallersTest, TheExternalConsumerTakesTheNamedExternalPipe) {
    ScopedSessionContainer session(MakeEdition(BuildConfig::Flavor::Quessel));
    auto& container = session.Get();
    const auto pipe = container.Resolve<Brindlewave::Ipc::IIpcConnectableDuplexPipe>(
        std::string(ObjectNames::ExternalAppServicePipe));
    EXPECT_EQ(container.Resolve<Brindlewave::Ipc::IIpcDuplexPipe>(std::string(ObjectNames::ExternalAppServicePipe)),
              std::static_pointer_cast<Brindlewave::Ipc::IIpcDuplexPipe>(pipe));
    EXPECT_TRUE(IsRegistered<Brindlewave::AppService::AppServiceConsumer>(
        container, std::string(ObjectNames::ExternalAppServiceConsumer)));
}

TEST(InstallersTest, GatedInstallersRegisterAllOrNothing) {
    struct Case {
        const char* what;
        Edition edition;
        bool bluetooth;
        bool handsfree;
        bool desktop;
        bool scriptHost;
        bool externalService;
    };
    const std::vector<Case> cases = {
        {"Zelvan window", MakeEdition(BuildConfig::Flavor::Zelvan), true, true, true, true, false},
        {"Zelvan without Bluetooth", MakeEdition(BuildConfig::Flavor::Zelvan, false), false, true, true, true, false},
        {"Quessel", MakeEdition(BuildConfig::Flavor::Quessel), true, false, false, false, true},
        {"Quessel headless", MakeEdition(BuildConfig::Flavor::Quessel, true, true), true, false,
         false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedSessionContainer session(c.edition);
        auto& container = session.Get();
        const bool allocated = dynamic_cast<Brindlewave::Threading::DirectDispatcher*>(
                                   Brindlewave::Bluetooth::Threading::BtThreading::Dispatcher().get()) == nullptr;
        EXPECT_EQ(allocated, c.bluetooth) << "the Bluetooth thread is allocated only with Bluetooth on";
        EXPECT_EQ(IsRegistered<LinkdeckBtPwa::WebObjects::ConnectionPolicy>(container), c.bluetooth);
        EXPECT_EQ(IsRegistered<BleClient::IBleHealthMonitor>(container), c.bluetooth);
        EXPECT_EQ(IsRegistered<Pairing::IPairingDeviceWatcher>(container, "LE"), c.bluetooth);
        EXPECT_EQ(IsRegistered<DadAV::IPhoneTriggerConsumer>(container), c.handsfree);
        EXPECT_EQ(IsRegistered<DesktopProcess::IDesktopProcessLauncher>(container), c.desktop);
        EXPECT_EQ(IsRegistered<DesktopProcess::TrayIconEventHandler>(container), c.desktop);
        EXPECT_EQ(IsRegistered<LinkdeckPwa::WebObjects::OS::ISystemEventNotifier>(container), c.desktop);
        EXPECT_EQ(IsRegistered<JavascriptEngine::IJsEngineController>(container), c.scriptHost);
        EXPECT_EQ(IsRegistered<Brindlewave::Ipc::IIpcDuplexPipe>(
                      container, std::string(ObjectNames::ExternalAppServicePipe)),
                  c.externalService);
        EXPECT_TRUE(IsRegistered<Brindlewave::AppService::SafeAppServiceConnection>(container));
    }
}

}  // namespace
}  // namespace LinkdeckSession::Container
