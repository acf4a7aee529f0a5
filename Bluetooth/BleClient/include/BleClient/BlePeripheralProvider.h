#pragma once

// The connection manager's source of peripherals: the phone as Windows knows it (paired, or
// connected), or found anew by an LE advertisement scan for its name. Runs on the Bluetooth
// dispatcher.

#include <memory>

#include "BleClient/BleDeviceProviders.h"
#include "Common/Factory/IClassFactory.h"
#include "plat/Cancellation.h"

namespace Brindlewave::Bluetooth::BleClient {

class IBlePeripheralProvider {
public:
    virtual ~IBlePeripheralProvider() = default;
    // A paired LE device that matches, else a connected one; none when neither. A cancelled
    // token fails it with a cancellation.
    [[nodiscard]] virtual plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>>
    GetExistingPeripheral(BleDeviceInfo deviceInfo, plat::CancellationToken token) = 0;
    // Scans for the name until an advertisement decides: the device it opens, or
    // BleException(FailedToGetDevice) when that open gives nothing. None without a name.
    // Only the token ends the scan otherwise.
    [[nodiscard]] virtual plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>>
    FindNewPeripheral(BleDeviceInfo deviceInfo, plat::CancellationToken token) = 0;
};

class BlePeripheralProvider final : public IBlePeripheralProvider {
public:
    static constexpr std::chrono::seconds OPEN_BY_ADDRESS_TIMEOUT{60};

    BlePeripheralProvider(std::shared_ptr<IBleDeviceProvider> bleDeviceProvider,
                          std::shared_ptr<IBleDeviceFactory> bleDeviceFactory,
                          std::shared_ptr<Factory::IClassFactory> classFactory);
    [[nodiscard]] static std::shared_ptr<BlePeripheralProvider> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>>
    GetExistingPeripheral(BleDeviceInfo deviceInfo, plat::CancellationToken token) override;
    [[nodiscard]] plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>> FindNewPeripheral(
        BleDeviceInfo deviceInfo, plat::CancellationToken token) override;

    struct Search;

private:
    const std::shared_ptr<IBleDeviceProvider> _bleDeviceProvider;
    const std::shared_ptr<IBleDeviceFactory> _bleDeviceFactory;
    const std::shared_ptr<Factory::IClassFactory> _classFactory;
};

}  // namespace Brindlewave::Bluetooth::BleClient
