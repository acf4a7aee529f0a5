#pragma once

// The registry of the live GATT services, one per composition container. Services add
// themselves when made and leave on Dispose; the LE central initialises them all with
// UpdateServices once it has a session, and answers the container's ServiceInvalidated with a
// refresh.
//
// Threads: AddService and RemoveService come from the services' dispatchers; the list sits
// under a mutex. UpdateServices, DisposeServices and ServiceInvalidated run on the Bluetooth
// dispatcher.

#include <memory>
#include <mutex>
#include <vector>

#include "BleClient/Gatt/IGattService.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::BleClient::Gatt {

class GattServiceContainer final : public IGattServiceContainer,
                                   public std::enable_shared_from_this<GattServiceContainer> {
public:
    [[nodiscard]] static std::shared_ptr<GattServiceContainer> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Event<>& ServiceInvalidated() override { return _serviceInvalidated; }
    void AddService(const std::shared_ptr<IGattService>& service) override;
    void RemoveService(IGattService& service) override;
    [[nodiscard]] plat::Task<void> UpdateServices(
        std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> peripheral,
        plat::CancellationToken cancellationToken) override;
    void DisposeServices() override;

private:
    struct Entry {
        std::weak_ptr<IGattService> service;
        const IGattService* identity;
        plat::EventToken invalidatedToken;
    };

    [[nodiscard]] std::vector<std::shared_ptr<IGattService>> Snapshot() const;
    [[nodiscard]] plat::Task<void> UpdateServicesOnBtThread(
        std::vector<std::shared_ptr<IGattService>> services,
        std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> peripheral,
        plat::CancellationToken cancellationToken);
    void DispatchServiceInvalidated();

    plat::Event<> _serviceInvalidated;
    mutable std::mutex _mutex;
    std::vector<Entry> _services;  // guarded by _mutex, in order of addition
};

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
