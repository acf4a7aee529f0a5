#pragma once

// The LE side: allows the LE link exactly while the classic link is connected, re-checking on
// every status event of the classic device.
//
// Threads: Start runs on the Bluetooth dispatcher and status events are posted there.
// CanConnect may be read from any thread.

#include <atomic>
#include <memory>
#include <string>

#include "BleClient/ISafeToConnectDetector.h"
#include "BluetoothUtils/Factories/BtDeviceFactory.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::BleClient {

class SafeToConnectBleDetector final
    : public ISafeToConnectDetector,
      public std::enable_shared_from_this<SafeToConnectBleDetector> {
public:
    explicit SafeToConnectBleDetector(std::shared_ptr<IBtDeviceFactory> btDeviceFactory);
    [[nodiscard]] static std::shared_ptr<SafeToConnectBleDetector> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Event<>& StateChanged() override { return _stateChanged; }
    // Fails when the classic device cannot be had; `bleDeviceInfo` is not used.
    [[nodiscard]] plat::Task<void> Start(std::string btId, BleDeviceInfo bleDeviceInfo) override;
    [[nodiscard]] bool CanConnect() const override { return _canConnect.load(); }
    // Releases the classic device at once.
    void Dispose() override;

private:
    void VerifyState();
    [[nodiscard]] plat::Task<void> VerifyStateAsync();
    void BtConnectionStatusChanged();
    void CleanUp();

    plat::Event<> _stateChanged;
    const std::shared_ptr<IBtDeviceFactory> _btDeviceFactory;
    std::shared_ptr<Proxies::IBluetoothDeviceProxy> _btDevice;
    plat::EventToken _btToken{};
    std::atomic<bool> _canConnect{false};
    bool _started = false;
    bool _disposed = false;
};

}  // namespace Brindlewave::Bluetooth::BleClient
