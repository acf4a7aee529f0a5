#pragma once

// The session's pairing rows for a test container: the manager and everything it resolves,
// each under the name the manager asks for. The dual provider follows the Windows build (the
// container-id way from 22621). Tests may swap the activator, the analytics reporter and the
// classic pairing provider.

#include <memory>
#include <string>

#include "BluetoothPairing/AuxiliaryScanners.h"
#include "BluetoothPairing/BtPairingManager.h"
#include "BluetoothPairing/BtUnpairingManager.h"
#include "BluetoothPairing/DevicePairingProviders.h"
#include "BluetoothPairing/DualPairingDeviceProvider.h"
#include "BluetoothPairing/PairingActivators.h"
#include "BluetoothPairing/PairingInfoProviders.h"
#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Sdp/BluetoothDeviceSdpAwaiter.h"
#include "BluetoothUtils/Sdp/BluetoothDeviceSdpRecoveryDecorator.h"
#include "BluetoothUtils/Utils/BleScanner.h"
#include "BluetoothUtils/Utils/BleUtils.h"
#include "Common/Os/WindowsVersion.h"
#include "Utils/Registry/RegistryHelper.h"
#include "Utils/Registry/RegistryProvider.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"
#include "plat/ioc/IInstaller.h"
#include "plat/registry/InMemoryRegistry.h"

namespace Brindlewave::Bluetooth::Pairing::Testing {

// 10.0.<build>.0 as the device family packs it.
inline std::uint64_t PackedWindowsBuild(std::uint64_t build) {
    return (std::uint64_t{10} << 48) | (build << 16);
}

struct PairingRows {
    std::shared_ptr<plat::registry::InMemoryRegistry> registry;
    bool customActivator = false;
    std::shared_ptr<IPairingAnalyticsReporter> reporter;
    std::shared_ptr<IDevicePairingProvider> classicProvider;
};

class PairingInstaller final : public plat::ioc::IInstaller {
public:
    explicit PairingInstaller(PairingRows rows) : _rows(std::move(rows)) {}

    void Install(plat::ioc::Container& container) override {
        using plat::ioc::Component;
        auto registry = _rows.registry;
        container.Register(Component<BtDeviceFactory>().For<IBtDeviceFactory>());
        container.Register(Component<GattSessionFactory>().For<IGattSessionFactory>());
        container.Register(Component<BleUtils>().For<IBleUtils>());
        container.Register(Component<BleScanner>().For<IBleScanner>().LifestyleTransient());
        container.Register(Component<Utils::Registry::RegistryHelper>().UsingFactory(
            [registry](plat::ioc::Resolver&) {
                return std::make_shared<Utils::Registry::RegistryHelper>(
                    std::make_shared<Utils::Registry::RegistryProvider>(registry));
            }));

        container.Register(Component<BtPairingManager>().For<IBtPairingManager>());
        container.Register(Component<BluetoothDeviceSdpAwaiter>()
                               .For<ISdpAwaiter>()
                               .Named(BluetoothDeviceSdpAwaiter::REGISTRATION_NAME)
                               .LifestyleTransient()
                               .IsFallback());
        container.Register(Component<BluetoothDeviceSdpRecoveryDecorator>()
                               .For<ISdpAwaiter>()
                               .Named("Brindlewave.Bluetooth.ISdpAwaiter_Recovery")
                               .LifestyleTransient()
                               .IsDefault());
        container.Register(Component<BtUnpairingManager>());
        container.Register(Component<PairingDeviceLocator>().For<IPairingDeviceLocator>());
        container.Register(
            Component<PairingDevicePredicateProvider>().For<IPairingDevicePredicateProvider>());
        if (_rows.customActivator) {
            container.Register(
                Component<CustomPairingActivator>().For<IPairingActivator>().LifestyleTransient());
        } else {
            container.Register(
                Component<SimplePairingActivator>().For<IPairingActivator>().LifestyleTransient());
        }
        if (auto reporter = _rows.reporter) {
            container.Register(Component<IPairingAnalyticsReporter>().UsingFactory(
                [reporter](plat::ioc::Resolver&) { return reporter; }));
        } else {
            container.Register(Component<DummyPairingAnalyticsReporter>()
                                   .For<IPairingAnalyticsReporter>()
                                   .LifestyleTransient());
        }
        container.Register(Component<BlePairingInfoProvider>()
                               .For<IPairingInfoProvider>()
                               .Named("IPairingInfoProviderLE"));
        container.Register(Component<BluetoothPairingInfoProvider>()
                               .For<IPairingInfoProvider>()
                               .Named("IPairingInfoProviderCLASSIC"));
        if (Os::WindowsVersion::Build() >= 22621) {
            container.Register(
                Component<DualPairingDeviceProviderSV2>().For<IDualPairingDeviceProvider>());
        } else {
            container.Register(Component<DualPairingDeviceProvider>().For<IDualPairingDeviceProvider>());
        }
        container.Register(
            Component<BleAuxiliaryScanner>().For<BleAuxiliaryScanner, IAuxiliaryScanner>().Named(
                kBleScanner));
        container.Register(
            Component<DummyAuxiliaryScanner>().For<DummyAuxiliaryScanner, IAuxiliaryScanner>().Named(
                kDummyScanner));
        container.Register(Component<BtPairingConfig>());
        container.Register(Component<PairingDeviceWatcher>()
                               .For<IPairingDeviceWatcher>()
                               .Named("LE")
                               .LifestyleTransient()
                               .DependsOn<IPairingInfoProvider>("IPairingInfoProviderLE")
                               .DependsOn<IAuxiliaryScanner>(kBleScanner),
                           Component<PairingDeviceWatcher>()
                               .For<IPairingDeviceWatcher>()
                               .Named("CLASSIC")
                               .LifestyleTransient()
                               .DependsOn<IPairingInfoProvider>("IPairingInfoProviderCLASSIC")
                               .DependsOn<IAuxiliaryScanner>(kDummyScanner));
        container.Register(Component<BlePairingProviderViaGattSession>());
        container.Register(Component<BlePairingProviderViaBleDevice>());
        auto le = Component<BlePairingProvider>()
                      .For<IDevicePairingProvider>()
                      .Named("IDevicePairingProviderLE");
        if (auto provider = _rows.classicProvider) {
            container.Register(le, Component<IDevicePairingProvider>()
                                       .Named("IDevicePairingProviderCLASSIC")
                                       .UsingFactory([provider](plat::ioc::Resolver&) {
                                           return provider;
                                       }));
        } else {
            container.Register(le, Component<BtPairingProvider>()
                                       .For<IDevicePairingProvider>()
                                       .Named("IDevicePairingProviderCLASSIC"));
        }
    }

private:
    static constexpr const char* kBleScanner = "BleAuxiliaryScanner";
    static constexpr const char* kDummyScanner = "DummyAuxiliaryScanner";
    PairingRows _rows;
};

}  // namespace Brindlewave::Bluetooth::Pairing::Testing
