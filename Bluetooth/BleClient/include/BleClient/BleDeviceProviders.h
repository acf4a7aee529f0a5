#pragma once

// Windows' view of the phone as an LE device: enumeration queries and the pairing check
// (IBleDeviceInfoProvider), and the LE device among a query's results that matches a
// BleDeviceInfo (IBleDeviceProvider). One instance of each per composition container; they
// run on the caller's thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BleClient/BleDeviceInfo.h"
#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "plat/Task.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::BleClient {

class IBleDeviceInfoProvider {
public:
    virtual ~IBleDeviceInfoProvider() = default;
    // One value per device found, in Windows' order; none when Windows gave no collection.
    [[nodiscard]] virtual plat::Task<std::optional<std::vector<BleDeviceInfo>>>
    GetDeviceInfosWithQuery(std::string query) = 0;
    // Whether Windows reports the device as paired; false for an unknown device.
    [[nodiscard]] virtual plat::Task<bool> IsPaired(std::string deviceId) = 0;
};

class BleDeviceInfoProvider final : public IBleDeviceInfoProvider {
public:
    [[nodiscard]] static std::shared_ptr<BleDeviceInfoProvider> Create(
        plat::ioc::Resolver& resolver);
    [[nodiscard]] plat::Task<std::optional<std::vector<BleDeviceInfo>>> GetDeviceInfosWithQuery(
        std::string query) override;
    [[nodiscard]] plat::Task<bool> IsPaired(std::string deviceId) override;
};

class IBleDeviceProvider {
public:
    virtual ~IBleDeviceProvider() = default;
    // The first candidate of the query, in Windows' order, that matches `deviceInfo` and
    // opens; none when no candidate does. BleException(BtOff) when a match opens to nothing.
    [[nodiscard]] virtual plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>>
    GetDeviceWithQuery(std::string query, BleDeviceInfo deviceInfo) = 0;
};

class BleDeviceProvider final : public IBleDeviceProvider {
public:
    BleDeviceProvider(std::shared_ptr<IBleDeviceFactory> bleDeviceFactory,
                      std::shared_ptr<IBleDeviceInfoProvider> bleDeviceInfoProvider);
    [[nodiscard]] static std::shared_ptr<BleDeviceProvider> Create(plat::ioc::Resolver& resolver);
    [[nodiscard]] plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>> GetDeviceWithQuery(
        std::string query, BleDeviceInfo deviceInfo) override;

private:
    const std::shared_ptr<IBleDeviceInfoProvider> _bleDeviceInfoProvider;
    const std::shared_ptr<IBleDeviceFactory> _bleDeviceFactory;
};

}  // namespace Brindlewave::Bluetooth::BleClient
