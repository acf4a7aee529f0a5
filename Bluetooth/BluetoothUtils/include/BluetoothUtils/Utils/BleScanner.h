#pragma once

// Looks for LE advertisements of a device with a given local name and reports each one through
// DeviceFound, on the Bluetooth dispatcher, one at a time and in arrival order. A new instance
// per request; the argument "passive" picks passive scanning (active by default).
//
// Threads: SearchDevice, StopSearch and Dispose come from the caller's thread; the watcher
// raises on the platform's thread and the handling runs on the Bluetooth dispatcher, so the
// state both sides read lives in a shared core of atomics and a guarded name, which posted
// handling holds weakly. Once disposed, nothing is raised.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "BluetoothUtils/Utils/BleUtils.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/bluetooth/Advertisement.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth {

class IBleScanner : public plat::IDisposable {
public:
    using DeviceFoundEvent =
        plat::Event<std::uint64_t, const plat::bluetooth::BluetoothLEAdvertisement&>;

    [[nodiscard]] virtual DeviceFoundEvent& DeviceFound() = 0;
    // Null matches every name.
    virtual void SearchDevice(const std::optional<std::string>& deviceName) = 0;
    virtual void StopSearch() = 0;
};

class BleScanner final : public IBleScanner {
public:
    BleScanner(std::shared_ptr<IBleUtils> bleUtils, bool passive = false);
    ~BleScanner() override;
    BleScanner(const BleScanner&) = delete;
    BleScanner& operator=(const BleScanner&) = delete;
    // Arguments: optional "passive" (bool); the LE utilities from the container.
    [[nodiscard]] static std::shared_ptr<BleScanner> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] DeviceFoundEvent& DeviceFound() override;
    void SearchDevice(const std::optional<std::string>& deviceName) override;
    void StopSearch() override;
    void Dispose() override;

    // Read by the handling on the Bluetooth dispatcher (defined with the implementation).
    struct Core;

private:
    const std::shared_ptr<IBleUtils> _bleUtils;
    const std::shared_ptr<Core> _core;
    std::mutex _mutex;
    std::shared_ptr<plat::bluetooth::IAdvertisementWatcher> _bleWatcher;  // guarded by _mutex
    plat::EventToken _receivedToken;
    plat::EventToken _stoppedToken;
};

}  // namespace Brindlewave::Bluetooth
