#pragma once

// The LE rows of the session composition, installed into the process's container for a test.
// A test may put its own GATT-session factory in place of the real one.

#include <memory>

#include "BleClient/BleCentral.h"
#include "BleClient/BleConnectionManager.h"
#include "BleClient/BleDeviceProviders.h"
#include "BleClient/BleHealthMonitor.h"
#include "BleClient/BlePairingState.h"
#include "BleClient/BlePeripheralProvider.h"
#include "BleClient/SafeToConnectBleDetector.h"
#include "BleClient/SafeToConnectBtDetector.h"
#include "BleClient/Gatt/AncsGattService.h"
#include "BleClient/Gatt/DeviceInfoGattService.h"
#include "BleClient/Gatt/GattServiceContainer.h"
#include "BleClient/Gatt/GenericGattService.h"
#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Utils/BleScanner.h"
#include "BluetoothUtils/Utils/BleUtils.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"

namespace Brindlewave::Bluetooth::BleClient::Testing {

class BleInstaller final : public plat::ioc::IInstaller {
public:
    explicit BleInstaller(std::shared_ptr<IGattSessionFactory> sessions = nullptr)
        : _sessions(std::move(sessions)) {}

    void Install(plat::ioc::Container& container) override {
        using plat::ioc::Component;
        container.Register(
            Component<BleSettingsDummy>().For<IBleSettings>(),
            Component<BlePeripheralProvider>().For<IBlePeripheralProvider>(),
            Component<BleDeviceProvider>().For<IBleDeviceProvider>(),
            Component<BleDeviceInfoProvider>().For<IBleDeviceInfoProvider>(),
            Component<BleDeviceFactory>().For<IBleDeviceFactory>(),
            Component<BleScanner>().For<IBleScanner>().LifestyleTransient(),
            Component<BleUtils>().For<IBleUtils>(),
            Component<Gatt::GattServiceContainer>().For<Gatt::IGattServiceContainer>(),
            Component<Gatt::DeviceInfoGattService>().For<Gatt::IDeviceInfoGattService>(),
            Component<Gatt::GenericGattService>()
                .For<Gatt::IGenericGattService>()
                .LifestyleTransient(),
            Component<BleConnectionManager>().For<IBleConnectionManager, IBlePairingValidator>(),
            Component<BlePairingState>().For<IBlePairingState>(),
            Component<IBleHealthMonitor>().For<IBleHealthMonitor>().UsingFactory(
                &CreateHealthMonitorForThisWindows),
            Component<BleCentral>().For<IBleCentral>().LifestyleTransient(),
            Component<BtDeviceFactory>().For<IBtDeviceFactory>(),
            Component<Gatt::AncsGattService>().For<Gatt::IAncsService>(),
            Component<SafeToConnectBtDetector>().For<SafeToConnectBtDetector>().LifestyleTransient(),
            Component<SafeToConnectBleDetector>()
                .For<SafeToConnectBleDetector>()
                .LifestyleTransient());
        if (_sessions) {
            auto sessions = _sessions;
            container.Register(
                Component<IGattSessionFactory>().For<IGattSessionFactory>().UsingFactory(
                    [sessions](plat::ioc::Resolver&) { return sessions; }));
        } else {
            container.Register(Component<GattSessionFactory>().For<IGattSessionFactory>());
        }
    }

private:
    std::shared_ptr<IGattSessionFactory> _sessions;
};

// Installs the rows in the process's container for a scope.
class ScopedBleComposition {
public:
    explicit ScopedBleComposition(std::shared_ptr<IGattSessionFactory> sessions = nullptr) {
        DI::ClassContainer::Register({std::make_shared<BleInstaller>(std::move(sessions))});
    }
    ~ScopedBleComposition() { DI::ClassContainer::Unregister(); }
    ScopedBleComposition(const ScopedBleComposition&) = delete;
    ScopedBleComposition& operator=(const ScopedBleComposition&) = delete;

    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Resolve() const {
        return DI::ClassContainer::Resolve<T>();
    }
};

}  // namespace Brindlewave::Bluetooth::BleClient::Testing
