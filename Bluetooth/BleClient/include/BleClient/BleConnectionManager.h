#pragma once

// Keeps one LE link to the user's phone alive. Connect finds the peripheral (known to the PC,
// or by a scan for its name), has the container build a central for it, connects, waits for
// the link to drop and connects again, until Disconnect or a condition under which retrying is
// pointless: the PC lost its LE pairing, the platform's Bluetooth service hangs or is down,
// Bluetooth is off, or the device cannot be had. Each step reaches ConnectionStateUpdated with
// the peripheral's id. The same object is the pairing validator the central asks.
//
// Threads: Connect, Disconnect and RefreshPeripheralServices are called from the Bluetooth
// dispatcher, where the loop runs (under `_mutex`, so one loop at a time) and where every
// state is raised. One instance per composition container.

#include <memory>
#include <mutex>
#include <string>

#include "BleClient/BleCentral.h"
#include "BleClient/BleDeviceInfo.h"
#include "BleClient/BleHealthMonitor.h"
#include "BleClient/BlePairingState.h"
#include "BleClient/BlePeripheralProvider.h"
#include "Common/Tasks/AsyncLock.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::BleClient {

class IBleConnectionManager {
public:
    virtual ~IBleConnectionManager() = default;
    // The state and the current peripheral's id (empty when there is none).
    [[nodiscard]] virtual plat::Event<BleConnectionState, const std::string&>&
    ConnectionStateUpdated() = 0;
    // Starts the connection loop and returns. Fails at once with BleException
    // AlreadyConnected, SystemRpcHang or SystemRpcDown, starting nothing.
    virtual void Connect(BleDeviceInfo deviceInfo) = 0;
    // Stops the loop; completes once it has ended (after its TERMINATED).
    [[nodiscard]] virtual plat::Task<void> Disconnect() = 0;
    virtual void RefreshPeripheralServices() = 0;
};

class BleConnectionManager final : public IBleConnectionManager,
                                   public IBlePairingValidator,
                                   public plat::IDisposable,
                                   public std::enable_shared_from_this<BleConnectionManager> {
public:
    static constexpr int RECONNECTION_CHECKS = 10;
    static constexpr std::chrono::milliseconds RECONNECTION_CHECK_INTERVAL{100};
    static constexpr const char* LOCK_NAME = "Bluetooth/BleClient/BleConnectionManager";

    BleConnectionManager(std::shared_ptr<IBlePairingState> pairingState,
                         std::shared_ptr<IBleHealthMonitor> healthMonitor,
                         std::shared_ptr<Factory::IClassFactory> sessionFactory,
                         std::shared_ptr<IBlePeripheralProvider> peripheralProvider,
                         std::shared_ptr<IBleDeviceInfoProvider> deviceInfoProvider);
    [[nodiscard]] static std::shared_ptr<BleConnectionManager> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Event<BleConnectionState, const std::string&>& ConnectionStateUpdated()
        override {
        return _connectionStateUpdated;
    }
    void Connect(BleDeviceInfo deviceInfo) override;
    [[nodiscard]] plat::Task<void> Disconnect() override;
    void RefreshPeripheralServices() override;
    [[nodiscard]] plat::Task<bool> WasBleUnpaired() override;
    void Dispose() override;

private:
    using Peripheral = std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>;

    [[nodiscard]] plat::Task<void> RunLoop(BleDeviceInfo deviceInfo,
                                           std::shared_ptr<plat::CancellationTokenSource> source);
    [[nodiscard]] plat::Task<void> ConnectionLoop(BleDeviceInfo deviceInfo,
                                                  plat::CancellationToken token);
    [[nodiscard]] plat::Task<Peripheral> GetPeripheral(const BleDeviceInfo& deviceInfo,
                                                       plat::CancellationToken token);
    void SetUpPeripheral(const Peripheral& peripheral);
    [[nodiscard]] plat::Task<void> ConnectOnce(plat::CancellationToken token);
    [[nodiscard]] plat::Task<Peripheral> PrepareReconnection(Peripheral peripheral,
                                                             plat::CancellationToken token);
    [[nodiscard]] plat::Task<void> WaitToRetry(plat::CancellationToken token);
    [[nodiscard]] plat::Task<void> VerifyBlePaired();
    void VerifySystemBleUp();
    void AbortConnection();
    void DisposePeripheralAndCentral(Peripheral& peripheral);
    void OnLinkStatusChanged(plat::bluetooth::BluetoothConnectionStatus status);
    void DispatchState(BleConnectionState state);
    [[nodiscard]] std::string PeripheralId() const;
    void SetPeripheralId(std::string id);
    static void ThrowIfCancelled(plat::CancellationToken token, UiCommon::Member member);

    plat::Event<BleConnectionState, const std::string&> _connectionStateUpdated;
    bool _disposed = false;
    // Written on the Bluetooth dispatcher, read by the central's handlers on any thread.
    mutable std::mutex _peripheralIdMutex;
    std::string _peripheralId;
    std::shared_ptr<IBleCentral> _central;
    plat::EventToken _centralToken{};
    const std::shared_ptr<IBlePairingState> _pairingState;
    const std::shared_ptr<IBleHealthMonitor> _healthMonitor;
    const std::shared_ptr<Factory::IClassFactory> _sessionFactory;
    const std::shared_ptr<IBleDeviceInfoProvider> _deviceInfoProvider;
    const std::shared_ptr<IBlePeripheralProvider> _peripheralProvider;
    Tasks::AsyncLock _mutex{LOCK_NAME};
    std::shared_ptr<plat::CancellationTokenSource> _connectionCancellationToken;
};

}  // namespace Brindlewave::Bluetooth::BleClient
