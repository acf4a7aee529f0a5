#pragma once

// The scans that run beside a pairing session's device watcher. The LE one collects, per
// device address, the newest advertisement that listed service UUIDs, so LE candidates can be
// told apart by the services they advertise; the classic watcher's does nothing.
//
// Threads: advertisements arrive on the Bluetooth dispatcher; Start, Stop and GetServiceUuids
// come from the watcher's work there too. The store is guarded all the same, as a caller on
// another thread costs nothing to allow.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "BluetoothPairing/PairingTypes.h"
#include "BluetoothUtils/Utils/BleScanner.h"
#include "plat/Guid.h"
#include "plat/bluetooth/Advertisement.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::Pairing {

class BleAuxiliaryScanner final : public IAuxiliaryScanner,
                                  public std::enable_shared_from_this<BleAuxiliaryScanner> {
public:
    explicit BleAuxiliaryScanner(std::shared_ptr<IBleScanner> bleScanner);
    ~BleAuxiliaryScanner() override;
    BleAuxiliaryScanner(const BleAuxiliaryScanner&) = delete;
    BleAuxiliaryScanner& operator=(const BleAuxiliaryScanner&) = delete;
    // The LE scanner is the container's "bleScanner".
    [[nodiscard]] static std::shared_ptr<BleAuxiliaryScanner> Create(plat::ioc::Resolver& resolver);

    // Forgets what was stored and scans for every advertisement.
    void Start() override;
    // Stops scanning; the stored advertisements stay until the next Start.
    void Stop() override;
    // The stored advertisement's UUIDs for the address, or an empty list.
    [[nodiscard]] std::vector<plat::Guid> GetServiceUuids(std::uint64_t deviceAddress) const;

private:
    void OnDeviceFound(std::uint64_t address,
                       const plat::bluetooth::BluetoothLEAdvertisement& advertisement);
    void Detach();

    const std::shared_ptr<IBleScanner> _bleScanner;
    mutable std::mutex _mutex;
    std::map<std::uint64_t, plat::bluetooth::BluetoothLEAdvertisement> _advertisements;
    plat::EventToken _deviceFoundToken{};  // guarded by _mutex
};

class DummyAuxiliaryScanner final : public IAuxiliaryScanner {
public:
    void Start() override {}
    void Stop() override {}
};

}  // namespace Brindlewave::Bluetooth::Pairing
