#pragma once

// A GATT service the program uses on the phone, and the registry of the live ones that the LE
// central drives.

#include <memory>

#include "BluetoothUtils/Proxies/IBluetoothDeviceProxy.h"
#include "plat/Cancellation.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

class IGattService : public plat::IDisposable {
public:
    // True: the service is ready; false: it is lost or unusable. Raised on the service's
    // dispatcher.
    [[nodiscard]] virtual plat::Event<bool>& ConnectionStateUpdated() = 0;
    // The service must be initialised again. Raised on the service's dispatcher.
    [[nodiscard]] virtual plat::Event<>& ServiceInvalidated() = 0;
    // Completes when the service is usable, or when it found it must wait for its session;
    // fails with the failure that stopped it.
    [[nodiscard]] virtual plat::Task<void> InitService(
        std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device,
        plat::CancellationToken cancellationToken) = 0;
    // Releases the platform's service object and the characteristics; the service stays
    // registered and can be initialised again.
    [[nodiscard]] virtual plat::Task<void> DisposeService() = 0;
};

class IGattServiceContainer {
public:
    virtual ~IGattServiceContainer() = default;
    // Raised on the Bluetooth dispatcher whenever a registered service raises its own.
    [[nodiscard]] virtual plat::Event<>& ServiceInvalidated() = 0;
    // The container holds services weakly: a service lives as long as its owner, and leaves
    // the registry on its Dispose. The same service may be added twice.
    virtual void AddService(const std::shared_ptr<IGattService>& service) = 0;
    // Removes one occurrence; nothing for a service not registered.
    virtual void RemoveService(IGattService& service) = 0;
    // Initialises every registered service with `peripheral`, one after another, on the
    // Bluetooth dispatcher.
    [[nodiscard]] virtual plat::Task<void> UpdateServices(
        std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> peripheral,
        plat::CancellationToken cancellationToken) = 0;
    // Starts the release of every registered service and returns at once.
    virtual void DisposeServices() = 0;
};

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
