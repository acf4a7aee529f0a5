#pragma once

// The device factories: the program's only way to open classic and LE devices.
//
// FromIdAsync shares one device per id among all holders and counts them (see
// SharedDeviceCache); FromBluetoothAddressAsync gives a new, unshared proxy each time. A holder
// disposes what it got exactly once. One instance per process (the session container's).

#include <cstdint>
#include <memory>
#include <string>

#include "BluetoothUtils/Factories/SharedDeviceCache.h"
#include "BluetoothUtils/Proxies/BluetoothDeviceProxy.h"
#include "BluetoothUtils/Proxies/BluetoothLEDeviceProxy.h"
#include "BluetoothUtils/Proxies/GattSessionProxy.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth {

class IBtDeviceFactory {
public:
    virtual ~IBtDeviceFactory() = default;
    [[nodiscard]] virtual plat::Task<std::shared_ptr<Proxies::IBluetoothDeviceProxy>> FromIdAsync(
        std::string id) = 0;
    [[nodiscard]] virtual plat::Task<std::shared_ptr<Proxies::IBluetoothDeviceProxy>>
    FromBluetoothAddressAsync(std::uint64_t address) = 0;
};

class IBleDeviceFactory {
public:
    virtual ~IBleDeviceFactory() = default;
    [[nodiscard]] virtual plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>> FromIdAsync(
        std::string id) = 0;
    [[nodiscard]] virtual plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>>
    FromBluetoothAddressAsync(std::uint64_t address) = 0;
};

class BtDeviceFactory final : public IBtDeviceFactory {
public:
    using RefCountableDeviceWrapper =
        detail::RefCountableDeviceWrapper<Proxies::BluetoothDeviceProxy,
                                          BluetoothWrapper::BluetoothDeviceWrapper,
                                          Proxies::IBluetoothDeviceProxy>;

    BtDeviceFactory();
    [[nodiscard]] static std::shared_ptr<BtDeviceFactory> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<std::shared_ptr<Proxies::IBluetoothDeviceProxy>> FromIdAsync(
        std::string id) override;
    [[nodiscard]] plat::Task<std::shared_ptr<Proxies::IBluetoothDeviceProxy>>
    FromBluetoothAddressAsync(std::uint64_t address) override;

private:
    const std::shared_ptr<RefCountableDeviceWrapper::Cache> _cache;
};

class BleDeviceFactory final : public IBleDeviceFactory {
public:
    using RefCountableDeviceWrapper =
        detail::RefCountableDeviceWrapper<Proxies::BluetoothLEDeviceProxy,
                                          BluetoothWrapper::BluetoothLEDeviceWrapper,
                                          Proxies::IBluetoothLEDeviceProxy>;

    BleDeviceFactory();
    [[nodiscard]] static std::shared_ptr<BleDeviceFactory> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>> FromIdAsync(
        std::string id) override;
    [[nodiscard]] plat::Task<std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>>
    FromBluetoothAddressAsync(std::uint64_t address) override;

private:
    const std::shared_ptr<RefCountableDeviceWrapper::Cache> _cache;
};

// GATT sessions: a new proxy per call, or null; neither logged nor cached.
class IGattSessionFactory {
public:
    virtual ~IGattSessionFactory() = default;
    [[nodiscard]] virtual plat::Task<std::shared_ptr<Proxies::IGattSessionProxy>> FromDeviceId(
        std::string id) = 0;
};

class GattSessionFactory final : public IGattSessionFactory {
public:
    [[nodiscard]] static std::shared_ptr<GattSessionFactory> Create(plat::ioc::Resolver& resolver);
    [[nodiscard]] plat::Task<std::shared_ptr<Proxies::IGattSessionProxy>> FromDeviceId(
        std::string id) override;
};

}  // namespace Brindlewave::Bluetooth
