#pragma once

// The classic side: holds the classic link off until the LE link is disconnected or classic
// came up by itself. While it holds off and LE is still connected, it releases its own LE
// device so the platform can let the LE link drop. It wakes on both devices' status events
// and, while it holds no LE device, every NoBleDevicePollingTime.
//
// Threads: Start and the loop run on the Bluetooth dispatcher; status events are posted
// there. CanConnect may be read from any thread.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "BleClient/BleDeviceProviders.h"
#include "BleClient/ISafeToConnectDetector.h"
#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "plat/Cancellation.h"
#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/BluetoothTypes.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::BleClient {

class SafeToConnectBtDetector final : public ISafeToConnectDetector,
                                      public std::enable_shared_from_this<SafeToConnectBtDetector> {
public:
    static constexpr std::chrono::milliseconds NoBleDevicePollingTime{5000};
    // The largest signed 32-bit count of milliseconds: in practice, until a status event.
    static constexpr std::chrono::milliseconds WithBleDeviceWaitTime{2147483647};

    SafeToConnectBtDetector(std::shared_ptr<IBleDeviceProvider> bleDeviceProvider,
                            std::shared_ptr<IBtDeviceFactory> btDeviceFactory,
                            std::shared_ptr<IBleDeviceInfoProvider> bleDeviceInfoProvider);
    [[nodiscard]] static std::shared_ptr<SafeToConnectBtDetector> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Event<>& StateChanged() override { return _stateChanged; }
    [[nodiscard]] plat::Task<void> Start(std::string btId, BleDeviceInfo bleDeviceInfo) override;
    [[nodiscard]] bool CanConnect() const override { return _canConnect.load(); }
    // Requests cancellation; a running loop then releases the devices.
    void Dispose() override;

    // Runs the change-processing loop without waiting for it (Start calls it).
    void StartProcessChangesLoop(plat::CancellationToken cancellationToken);

private:
    using Status = plat::bluetooth::BluetoothConnectionStatus;

    [[nodiscard]] plat::Task<void> RunProcessChangesLoop(plat::CancellationToken token);
    [[nodiscard]] plat::Task<void> ProcessChangesLoop(plat::CancellationToken token);
    [[nodiscard]] plat::Task<void> VerifyState(plat::CancellationToken token);
    [[nodiscard]] plat::Task<bool> CanConnectBt(plat::CancellationToken token);
    [[nodiscard]] plat::Task<void> GetBtDevice();
    [[nodiscard]] plat::Task<void> GetBleDevice();
    [[nodiscard]] plat::Task<std::optional<Status>> GetBtStatus();
    [[nodiscard]] plat::Task<std::optional<Status>> GetBleStatus(plat::CancellationToken token);
    void BtConnectionStatusChanged();
    void BleConnectionStatusChanged(const std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>& device);
    void CleanUp();
    void DisposeBtDevice();
    void DisposeBleDevice();
    void DisposeCancellationToken();

    plat::Event<> _stateChanged;
    const std::shared_ptr<IBleDeviceProvider> _bleDeviceProvider;
    const std::shared_ptr<IBtDeviceFactory> _btDeviceFactory;
    const std::shared_ptr<IBleDeviceInfoProvider> _bleDeviceInfoProvider;
    // The fields below live on the Bluetooth dispatcher.
    std::shared_ptr<Proxies::IBluetoothDeviceProxy> _btDevice;
    plat::EventToken _btToken{};
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> _bleDevice;
    plat::EventToken _bleToken{};
    std::string _btId;
    std::optional<BleDeviceInfo> _bleDeviceInfo;
    std::atomic<bool> _canConnect{false};
    // Continuations are posted, so every event already queued when one completes it is
    // absorbed by the same wake-up.
    plat::TaskCompletionSource<void> _changeTask{
        plat::TaskCreationOptions::RunContinuationsAsynchronously};
    // Exists from Start until clean-up: while it does, the detector counts as started.
    std::unique_ptr<plat::CancellationTokenSource> _connectionCancellationToken;
};

}  // namespace Brindlewave::Bluetooth::BleClient
