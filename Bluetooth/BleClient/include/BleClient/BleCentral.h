#pragma once

// The PC's side of one LE link to one peripheral. Connect brings the link up, opens the GATT
// session (once, kept for later connects) with MaintainConnection set and hands the peripheral
// to the GATT service container; WaitForDisconnection returns only when the link is really
// down, handing the services over again whenever they change or ask for it.
//
// Threads: the peripheral's events arrive on the platform's threads; the handlers ask the
// pairing validator there and post every state change (signals, ConnectionStatusChanged) to the
// Bluetooth dispatcher, where the connection manager's loop runs. The container builds one per
// peripheral with the named argument "peripheral".

#include <memory>

#include "BleClient/BleTypes.h"
#include "BleClient/Gatt/IGattService.h"
#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "Common/Factory/IClassFactory.h"
#include "plat/Cancellation.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/TaskCompletionSource.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::BleClient {

class IBleCentral {
public:
    virtual ~IBleCentral() = default;
    // Every link-status change accepted from the peripheral, on the Bluetooth dispatcher.
    [[nodiscard]] virtual plat::Event<plat::bluetooth::BluetoothConnectionStatus>&
    ConnectionStatusChanged() = 0;
    virtual void RefreshPeripheralServices() = 0;
    // No time limit on the wait for the link: only the token ends it.
    [[nodiscard]] virtual plat::Task<void> Connect(plat::CancellationToken token) = 0;
    [[nodiscard]] virtual plat::Task<void> WaitForDisconnection(plat::CancellationToken token) = 0;
};

class BleCentral final : public IBleCentral,
                         public plat::IDisposable,
                         public std::enable_shared_from_this<BleCentral> {
public:
    // Subscribes to the peripheral and the container; use Make (or Create), which does that
    // once the central is owned.
    BleCentral(std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> peripheral,
               std::shared_ptr<IBlePairingValidator> pairingValidator,
               std::shared_ptr<Gatt::IGattServiceContainer> serviceContainer,
               std::shared_ptr<Factory::IClassFactory> classFactory,
               std::shared_ptr<IGattSessionFactory> gattSessionFactory);
    [[nodiscard]] static std::shared_ptr<BleCentral> Make(
        std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> peripheral,
        std::shared_ptr<IBlePairingValidator> pairingValidator,
        std::shared_ptr<Gatt::IGattServiceContainer> serviceContainer,
        std::shared_ptr<Factory::IClassFactory> classFactory,
        std::shared_ptr<IGattSessionFactory> gattSessionFactory);
    [[nodiscard]] static std::shared_ptr<BleCentral> Create(plat::ioc::Resolver& resolver);
    ~BleCentral() override;
    BleCentral(const BleCentral&) = delete;
    BleCentral& operator=(const BleCentral&) = delete;

    [[nodiscard]] plat::Event<plat::bluetooth::BluetoothConnectionStatus>& ConnectionStatusChanged()
        override {
        return _connectionStatusChanged;
    }
    void RefreshPeripheralServices() override;
    [[nodiscard]] plat::Task<void> Connect(plat::CancellationToken token) override;
    [[nodiscard]] plat::Task<void> WaitForDisconnection(plat::CancellationToken token) override;
    void Dispose() override;

private:
    using Signal = plat::TaskCompletionSource<void>;
    using Peripheral = std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>;

    void Subscribe();
    void Unsubscribe();
    [[nodiscard]] static Signal NewSignal();
    [[nodiscard]] plat::Task<void> ConnectToPeripheral(plat::CancellationToken token);
    [[nodiscard]] plat::Task<void> UpdateServices(plat::CancellationToken token);
    [[nodiscard]] plat::Task<void> OnPeripheralStatusChanged(Peripheral sender);
    [[nodiscard]] plat::Task<void> OnPeripheralServicesChanged();
    void HandleStatusChangedOnBtThread(bool unpaired, const Peripheral& sender);
    void FailDisconnectedUnpaired();

    plat::Event<plat::bluetooth::BluetoothConnectionStatus> _connectionStatusChanged;
    const std::shared_ptr<IBlePairingValidator> _pairingValidator;
    const std::shared_ptr<Gatt::IGattServiceContainer> _serviceContainer;
    const std::shared_ptr<Factory::IClassFactory> _classFactory;
    const std::shared_ptr<IGattSessionFactory> _gattSessionFactory;
    // The fields below are read and written on the Bluetooth dispatcher.
    Peripheral _peripheral;
    std::shared_ptr<Proxies::IGattSessionProxy> _session;
    const std::string _peripheralId;
    Signal _deviceConnectedTask;
    Signal _deviceDisconnectedTask;
    Signal _refreshServicesTask;
    plat::EventToken _serviceInvalidatedToken{};
    plat::EventToken _statusToken{};
    plat::EventToken _servicesToken{};
};

}  // namespace Brindlewave::Bluetooth::BleClient
