#include <plat/ioc/Component.h>
#include <plat/ioc/Container.h>
#include <plat/ioc/TypeName.h>

#include "BleClient/BleCentral.h"
#include "BleClient/BleConnectionManager.h"
#include "BleClient/BleDeviceProviders.h"
#include "BleClient/BleHealthMonitor.h"
#include "BleClient/BlePairingState.h"
#include "BleClient/BlePeripheralProvider.h"
#include "BleClient/BleTypes.h"
#include "BleClient/Gatt/AncsGattService.h"
#include "BleClient/Gatt/DeviceInfoGattService.h"
#include "BleClient/Gatt/GattServiceContainer.h"
#include "BleClient/Gatt/GenericGattService.h"
#include "BleClient/Gatt/IGattService.h"
#include "BleClient/SafeToConnectBleDetector.h"
#include "BleClient/SafeToConnectBtDetector.h"
#include "BluetoothPairing/AuxiliaryScanners.h"
#include "BluetoothPairing/BtPairingManager.h"
#include "BluetoothPairing/BtUnpairingManager.h"
#include "BluetoothPairing/DevicePairingProviders.h"
#include "BluetoothPairing/DualPairingDeviceProvider.h"
#include "BluetoothPairing/PairingActivators.h"
#include "BluetoothPairing/PairingDeviceLocator.h"
#include "BluetoothPairing/PairingDevicePredicateProvider.h"
#include "BluetoothPairing/PairingDeviceWatcher.h"
#include "BluetoothPairing/PairingInfoProviders.h"
#include "BluetoothPairing/PairingTypes.h"
#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Sdp/BluetoothDeviceSdpAwaiter.h"
#include "BluetoothUtils/Sdp/BluetoothDeviceSdpRecoveryDecorator.h"
#include "BluetoothUtils/Sdp/ISdpAwaiter.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "BluetoothUtils/Utils/BleScanner.h"
#include "BluetoothUtils/Utils/BleUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Os/WindowsVersion.h"
#include "InstallConditions.h"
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
#include "LinkdeckSession/Container/Installers.h"

namespace LinkdeckSession::Container {

using Brindlewave::UiCommon::Logger;
using plat::ioc::Component;

namespace {

// The first build counted as Windows 11, where the platform watches the LE link itself.
constexpr std::uint64_t kWindows11Build = 19500;
// The first build whose pairing reports the device's container id.
constexpr std::uint64_t kDualPairingSv2Build = 22621;

}  // namespace

void BluetoothObjectsInstaller::Install(plat::ioc::Container& container) {
    if (!detail::BluetoothOn()) {
        return;
    }
    // Every Bluetooth object posts to this thread, so it must exist before the first is built.
    Brindlewave::Bluetooth::Threading::BtThreading::AllocateDedicatedDispatcher();
    using namespace LinkdeckBtPwa::WebObjects;
    container.Register(Component<Connectivity::RadioStateProvider>());
    container.Register(Component<LinkdeckBtPwa::Obex::ObexPhonebookServiceWrapper>());
    container.Register(Component<LinkdeckBtPwa::Obex::ObexSmsServiceWrapper>());
    container.Register(Component<DeviceInfoProvider>());
    container.Register(Component<Ble::BleConnectionManagerWrapper>());
    container.Register(Component<Ble::AncsGattServiceWrapper>());
    container.Register(Component<Ble::PingGattServiceWrapper>());
    container.Register(Component<Ble::BleInfoProvider>());
    container.Register(Component<ConnectionPolicy>().LifestyleTransient());
    container.Register(Component<Bluetooth::BtAdapterInfoProvider>());
    container.Register(Component<Pairing::BtPairingManagerWrapper>());
    container.Register(Component<Input::HidServiceWrapper>());
    container.Register(Component<Input::InputContextWrapper>());
    container.Register(Component<Drivers::DriverVerifier>());
    container.Register(Component<BtConnectionService>());
    container.Register(Component<GenericRfcommService>());
    container.Register(Component<BtConnectionMonitor>());
    container.Register(Component<Bluetooth::BtUtilsWrapper>());
    container.Register(Component<Bluetooth::BtDiscovery>());
}

void BleInstaller::Install(plat::ioc::Container& container) {
    if (!detail::BluetoothOn()) {
        return;
    }
    using namespace Brindlewave::Bluetooth;
    using namespace Brindlewave::Bluetooth::BleClient;
    Logger::Log("Installing global BLE dependencies.", "Install");
    container.Register(Component<BleSettingsDummy>().For<IBleSettings>());
    container.Register(Component<BlePeripheralProvider>().For<IBlePeripheralProvider>());
    container.Register(Component<BleDeviceProvider>().For<IBleDeviceProvider>());
    container.Register(Component<BleDeviceInfoProvider>().For<IBleDeviceInfoProvider>());
    container.Register(Component<BleDeviceFactory>().For<IBleDeviceFactory>());
    container.Register(Component<BtDeviceFactory>().For<IBtDeviceFactory>());
    container.Register(Component<GattSessionFactory>().For<IGattSessionFactory>());
    container.Register(Component<BleScanner>().For<IBleScanner>().LifestyleTransient());
    container.Register(Component<BleUtils>().For<IBleUtils>());
    Logger::Log("Installing ble dependencies.", "Install");
    container.Register(Component<Gatt::GattServiceContainer>().For<Gatt::IGattServiceContainer>());
    container.Register(Component<Gatt::DeviceInfoGattService>().For<Gatt::IDeviceInfoGattService>());
    container.Register(Component<Gatt::AncsGattService>().For<Gatt::IAncsService>());
    container.Register(
        Component<Gatt::GenericGattService>().For<Gatt::IGenericGattService>().LifestyleTransient());
    container.Register(
        Component<BleConnectionManager>().For<IBleConnectionManager, IBlePairingValidator>());
    container.Register(Component<BlePairingState>().For<IBlePairingState>());
    if (Brindlewave::Os::WindowsVersion::Build() >= kWindows11Build) {
        Logger::Log("NOT creating BLE health monitor on win11 and above.", "Install");
        container.Register(Component<BleHealthMonitorWin11>().For<IBleHealthMonitor>());
    } else {
        Logger::Log("creating BLE health monitor on win10.", "Install");
        container.Register(Component<BleHealthMonitorWin10>().For<IBleHealthMonitor>());
    }
    container.Register(Component<BleCentral>().For<IBleCentral>().LifestyleTransient());
    container.Register(Component<SafeToConnectBtDetector>().LifestyleTransient());
    container.Register(Component<SafeToConnectBleDetector>().LifestyleTransient());
}

void PairingInstaller::Install(plat::ioc::Container& container) {
    if (!detail::BluetoothOn()) {
        return;
    }
    using namespace Brindlewave::Bluetooth;
    using namespace Brindlewave::Bluetooth::Pairing;
    // Consumers ask for the kind-specific components by the interface's short name followed by
    // the kind.
    const std::string le = "LE";
    const std::string classic = "CLASSIC";
    container.Register(Component<BtPairingManager>().For<IBtPairingManager>());
    container.Register(Component<BluetoothDeviceSdpAwaiter>()
                           .For<ISdpAwaiter>()
                           .Named("ISdpAwaiter")
                           .LifestyleTransient()
                           .IsFallback());
    container.Register(Component<BluetoothDeviceSdpRecoveryDecorator>()
                           .For<ISdpAwaiter>()
                           .Named(plat::ioc::TypeName<ISdpAwaiter>() + "_Recovery")
                           .LifestyleTransient()
                           .IsDefault());
    container.Register(Component<BtUnpairingManager>());
    container.Register(Component<PairingDeviceLocator>().For<IPairingDeviceLocator>());
    container.Register(
        Component<PairingDevicePredicateProvider>().For<IPairingDevicePredicateProvider>());
    container.Register(
        Component<SimplePairingActivator>().For<IPairingActivator>().LifestyleTransient());
    container.Register(Component<DummyPairingAnalyticsReporter>()
                           .For<IPairingAnalyticsReporter>()
                           .LifestyleTransient());
    container.Register(Component<BlePairingInfoProvider>()
                           .For<IPairingInfoProvider>()
                           .Named("IPairingInfoProvider" + le));
    container.Register(Component<BluetoothPairingInfoProvider>()
                           .For<IPairingInfoProvider>()
                           .Named("IPairingInfoProvider" + classic));
    if (Brindlewave::Os::WindowsVersion::Build() >= kDualPairingSv2Build) {
        container.Register(
            Component<DualPairingDeviceProviderSV2>().For<IDualPairingDeviceProvider>());
    } else {
        container.Register(Component<DualPairingDeviceProvider>().For<IDualPairingDeviceProvider>());
    }
    // The watchers take their auxiliary scanner by interface, so the scanners answer for it too.
    container.Register(Component<BleAuxiliaryScanner>().For<BleAuxiliaryScanner, IAuxiliaryScanner>());
    container.Register(
        Component<DummyAuxiliaryScanner>().For<DummyAuxiliaryScanner, IAuxiliaryScanner>());
    container.Register(Component<BtPairingConfig>());
    container.Register(Component<PairingDeviceWatcher>()
                           .For<IPairingDeviceWatcher>()
                           .Named(le)
                           .LifestyleTransient()
                           .DependsOn<IPairingInfoProvider>("IPairingInfoProvider" + le)
                           .DependsOn<IAuxiliaryScanner>(plat::ioc::TypeName<BleAuxiliaryScanner>()),
                       Component<PairingDeviceWatcher>()
                           .For<IPairingDeviceWatcher>()
                           .Named(classic)
                           .LifestyleTransient()
                           .DependsOn<IPairingInfoProvider>("IPairingInfoProvider" + classic)
                           .DependsOn<IAuxiliaryScanner>(plat::ioc::TypeName<DummyAuxiliaryScanner>()));
    container.Register(Component<BlePairingProviderViaGattSession>());
    container.Register(Component<BlePairingProviderViaBleDevice>());
    container.Register(Component<BlePairingProvider>()
                           .For<IDevicePairingProvider>()
                           .Named("IDevicePairingProvider" + le),
                       Component<BtPairingProvider>()
                           .For<IDevicePairingProvider>()
                           .Named("IDevicePairingProvider" + classic));
}

}  // namespace LinkdeckSession::Container
