#pragma once

// The platform's pairing object of a candidate, with whatever must stay alive while it pairs:
// nothing for a classic phone; for an LE phone either the opened LE device (after reading its
// services, which brings the link up) or a GATT session kept connected. The LE provider races
// the two ways and keeps the first that succeeds.
//
// Providers keep no state between calls. A successful call hands what it opened to the wrapper,
// whose holder disposes it when the pairing ends; a failed call disposes what it opened, and
// an open whose wait was given up is disposed when it completes late.
//
// Failures of the LE ways: a known Bluetooth failure and a cancellation become
// BtPairingException(PairingDeviceNotFound), a time limit PairingConnectDeviceTimeout, anything
// else passes unchanged.

#include <chrono>
#include <memory>
#include <vector>

#include "BluetoothPairing/PairingTypes.h"
#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Proxies/GattSessionProxy.h"
#include "plat/Cancellation.h"
#include "plat/IDisposable.h"
#include "plat/Task.h"
#include "plat/bluetooth/BluetoothDevice.h"
#include "plat/devices/DevicePairing.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::Pairing {

// A device's pairing object. A wrapper that holds a resource is also a plat::IDisposable.
class IDevicePairingWrapper {
public:
    virtual ~IDevicePairingWrapper() = default;
    [[nodiscard]] virtual std::shared_ptr<plat::devices::IDeviceInformationPairing> Pairing() = 0;
};

class SimplePairingWrapper final : public IDevicePairingWrapper {
public:
    explicit SimplePairingWrapper(std::shared_ptr<plat::devices::IDeviceInformationPairing> pairing)
        : _pairing(std::move(pairing)) {}
    [[nodiscard]] std::shared_ptr<plat::devices::IDeviceInformationPairing> Pairing() override {
        return _pairing;
    }

private:
    const std::shared_ptr<plat::devices::IDeviceInformationPairing> _pairing;
};

// Owns the opened LE device; the pairing object is read from it at each call.
class BlePairingBleDeviceWrapper final : public IDevicePairingWrapper, public plat::IDisposable {
public:
    explicit BlePairingBleDeviceWrapper(std::shared_ptr<plat::bluetooth::IBluetoothLEDevice> device);
    [[nodiscard]] std::shared_ptr<plat::devices::IDeviceInformationPairing> Pairing() override;
    void Dispose() override;

private:
    const std::shared_ptr<plat::bluetooth::IBluetoothLEDevice> _device;
};

// Owns the connected GATT session, if one was opened.
class BlePairingGattSessionWrapper final : public IDevicePairingWrapper, public plat::IDisposable {
public:
    BlePairingGattSessionWrapper(std::shared_ptr<Proxies::IGattSessionProxy> session,
                                 std::shared_ptr<plat::devices::IDeviceInformationPairing> pairing);
    [[nodiscard]] std::shared_ptr<plat::devices::IDeviceInformationPairing> Pairing() override {
        return _pairing;
    }
    [[nodiscard]] const std::shared_ptr<Proxies::IGattSessionProxy>& Session() const {
        return _session;
    }
    void Dispose() override;

private:
    const std::shared_ptr<Proxies::IGattSessionProxy> _session;
    const std::shared_ptr<plat::devices::IDeviceInformationPairing> _pairing;
};

class IDevicePairingProvider {
public:
    virtual ~IDevicePairingProvider() = default;
    [[nodiscard]] virtual plat::Task<std::shared_ptr<IDevicePairingWrapper>> GetDevicePairing(
        std::shared_ptr<PairingDeviceInfo> deviceInfo, plat::CancellationToken cancellationToken) = 0;
};

// Classic: the pairing object of the device's information; the token is not used.
class BtPairingProvider final : public IDevicePairingProvider {
public:
    [[nodiscard]] static std::shared_ptr<BtPairingProvider> Create(plat::ioc::Resolver& resolver);
    [[nodiscard]] plat::Task<std::shared_ptr<IDevicePairingWrapper>> GetDevicePairing(
        std::shared_ptr<PairingDeviceInfo> deviceInfo, plat::CancellationToken cancellationToken) override;
};

// Opens the LE device and, unless it is already paired, reads its services uncached.
class BlePairingProviderViaBleDevice final : public IDevicePairingProvider {
public:
    static constexpr std::chrono::seconds GetServicesTimeout{100};

    [[nodiscard]] static std::shared_ptr<BlePairingProviderViaBleDevice> Create(
        plat::ioc::Resolver& resolver);
    [[nodiscard]] plat::Task<std::shared_ptr<IDevicePairingWrapper>> GetDevicePairing(
        std::shared_ptr<PairingDeviceInfo> deviceInfo, plat::CancellationToken cancellationToken) override;
};

// Keeps a GATT session connected (when the configuration asks for it) and takes the pairing
// object of the device's information.
class BlePairingProviderViaGattSession final : public IDevicePairingProvider {
public:
    static constexpr std::chrono::seconds Timeout{15};

    BlePairingProviderViaGattSession(std::shared_ptr<IGattSessionFactory> gattSessionFactory,
                                     std::shared_ptr<BtPairingConfig> config);
    // The container's "gattSessionFactory" and "config".
    [[nodiscard]] static std::shared_ptr<BlePairingProviderViaGattSession> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<std::shared_ptr<IDevicePairingWrapper>> GetDevicePairing(
        std::shared_ptr<PairingDeviceInfo> deviceInfo, plat::CancellationToken cancellationToken) override;
    // A session that maintains its connection, once it is active (at once when it already is).
    [[nodiscard]] plat::Task<std::shared_ptr<Proxies::IGattSessionProxy>> WaitForConnection(
        std::shared_ptr<PairingDeviceInfo> deviceInfo, plat::CancellationToken cancellationToken);

private:
    const std::shared_ptr<IGattSessionFactory> _gattSessionFactory;
    const std::shared_ptr<BtPairingConfig> _config;
};

// LE: the device way raced against the session way.
class BlePairingProvider final : public IDevicePairingProvider {
public:
    BlePairingProvider(std::shared_ptr<BlePairingProviderViaBleDevice> providerViaBleDevice,
                       std::shared_ptr<BlePairingProviderViaGattSession> providerViaGattSession);
    // The container's "providerViaBleDevice" and "providerViaGattSession".
    [[nodiscard]] static std::shared_ptr<BlePairingProvider> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<std::shared_ptr<IDevicePairingWrapper>> GetDevicePairing(
        std::shared_ptr<PairingDeviceInfo> deviceInfo, plat::CancellationToken cancellationToken) override;

private:
    const std::vector<std::shared_ptr<IDevicePairingProvider>> _providers;
};

}  // namespace Brindlewave::Bluetooth::Pairing
