#pragma once

// Watches for LE link failures the platform does not report as such, and answers whether the
// platform's Bluetooth service is hung or down; the connection manager refuses to connect and
// stops reconnecting while either holds.
//
// - BleHealthMonitorWin10 derives the conditions from the length of each connection and the
//   PC's pairing flag: a lost PC pairing or a run of short connections means a stuck LE stack
//   (for the monitor's life), a run of very short ones a phone that dropped the pairing, a run
//   of about thirty seconds the platform's disconnection fault.
// - BleHealthMonitorWin11 only remembers that the service was reported down.
// - BleHealthMonitorDummy answers false to everything.
//
// Threads: called from the Bluetooth dispatcher; the flags are read from the UI thread too.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "BleClient/BlePairingState.h"
#include "plat/Clock.h"
#include "plat/IDisposable.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::BleClient {

class IBleHealthMonitor {
public:
    virtual ~IBleHealthMonitor() = default;
    virtual void InitConnectionStats() = 0;
    virtual void UpdateDeviceConnectedStats(plat::WallTime connectedTime) = 0;
    virtual void UpdateDeviceDisconnectedStats(plat::WallTime disconnectedTime) = 0;
    virtual void SetWindowsRpcHang() = 0;
    virtual void SetWindowsRpcDown() = 0;
    [[nodiscard]] virtual bool IsWindowsDisconnectionBug() const = 0;
    [[nodiscard]] virtual bool IsWindowsRpcHang() const = 0;
    [[nodiscard]] virtual bool IsWindowsRpcDown() const = 0;
    [[nodiscard]] virtual bool WasPcUnpairedSinceBoot() const = 0;
};

// The persisted pairing history the Windows 10 monitor reads.
class IBleSettings {
public:
    virtual ~IBleSettings() = default;
    virtual void SaveBleWasPaired() = 0;
    virtual void SaveBleWasUnpaired() = 0;
    [[nodiscard]] virtual bool WasPcBleEverPaired() const = 0;
    [[nodiscard]] virtual bool WasPcBleUnpairedSinceBoot() const = 0;
    virtual void SaveBleDeviceId(const std::string& deviceId,
                                 std::uint64_t classicBtAddress = 0) = 0;
    [[nodiscard]] virtual std::optional<std::string> GetBleDeviceId(
        std::uint64_t classicBtAddress = 0) const = 0;
};

// Stores nothing.
class BleSettingsDummy final : public IBleSettings {
public:
    [[nodiscard]] static std::shared_ptr<BleSettingsDummy> Create(plat::ioc::Resolver& resolver);
    void SaveBleWasPaired() override {}
    void SaveBleWasUnpaired() override {}
    [[nodiscard]] bool WasPcBleEverPaired() const override { return false; }
    [[nodiscard]] bool WasPcBleUnpairedSinceBoot() const override { return false; }
    void SaveBleDeviceId(const std::string&, std::uint64_t) override {}
    [[nodiscard]] std::optional<std::string> GetBleDeviceId(std::uint64_t) const override {
        return std::nullopt;
    }
};

class BleHealthMonitorWin10 final : public IBleHealthMonitor,
                                    public plat::IDisposable,
                                    public std::enable_shared_from_this<BleHealthMonitorWin10> {
public:
    static constexpr std::int64_t VERY_SHORT_SESSION_HIGH_BOUND = 2000;
    static constexpr std::int64_t SHORT_SESSION_HIGH_BOUND = 22000;
    static constexpr std::int64_t THIRTY_SEC_SESSION_LOW_BOUND = 26000;
    static constexpr std::int64_t THIRTY_SEC_SESSION_HIGH_BOUND = 40000;
    static constexpr std::int32_t MIN_VERY_SHORT_SESSION_FOR_PHONE_UNPAIR = 5;
    static constexpr std::int32_t MIN_SHORT_SESSION_FOR_PC_UNPAIR = 4;
    static constexpr std::int32_t MIN_30_SEC_SESSION_FOR_WIN_BUG = 2;

    // Use Make (or Create): the monitor subscribes to the pairing state once it is owned.
    BleHealthMonitorWin10(std::shared_ptr<IBlePairingState> pairingState,
                          std::shared_ptr<IBleSettings> bleSettings);
    [[nodiscard]] static std::shared_ptr<BleHealthMonitorWin10> Make(
        std::shared_ptr<IBlePairingState> pairingState, std::shared_ptr<IBleSettings> bleSettings);
    ~BleHealthMonitorWin10() override;
    BleHealthMonitorWin10(const BleHealthMonitorWin10&) = delete;
    BleHealthMonitorWin10& operator=(const BleHealthMonitorWin10&) = delete;
    [[nodiscard]] static std::shared_ptr<BleHealthMonitorWin10> Create(
        plat::ioc::Resolver& resolver);

    void InitConnectionStats() override;
    void UpdateDeviceConnectedStats(plat::WallTime connectedTime) override;
    void UpdateDeviceDisconnectedStats(plat::WallTime disconnectedTime) override;
    void SetWindowsRpcHang() override;
    void SetWindowsRpcDown() override;
    [[nodiscard]] bool IsWindowsDisconnectionBug() const override;
    [[nodiscard]] bool IsWindowsRpcHang() const override;
    [[nodiscard]] bool IsWindowsRpcDown() const override { return false; }
    [[nodiscard]] bool WasPcUnpairedSinceBoot() const override { return _wasPcUnpairedSinceBoot; }
    void Dispose() override;

    [[nodiscard]] std::int32_t ShortConnectionCounter() const noexcept {
        return _shortConnectionCounter;
    }
    [[nodiscard]] std::int32_t VeryShortConnectionCounter() const noexcept {
        return _veryShortConnectionCounter;
    }
    [[nodiscard]] std::int32_t ThirtySecondConnectionCount() const noexcept {
        return _thirtySecondConnectionCount;
    }

private:
    void Start();
    void SetPcWasUnpairedSinceBoot();
    void OnDevicePairingChanged(bool paired);

    const std::shared_ptr<IBlePairingState> _pairingState;
    const std::shared_ptr<IBleSettings> _bleSettings;
    std::int32_t _shortConnectionCounter = 0;
    std::int32_t _veryShortConnectionCounter = 0;
    // Read by IsWindowsDisconnectionBug from script's thread while the Bluetooth thread counts.
    std::atomic<std::int32_t> _thirtySecondConnectionCount{0};
    std::optional<plat::WallTime> _lastConnectionTime;
    std::atomic<bool> _pcBleStuck{false};
    std::atomic<bool> _wasPcUnpairedSinceBoot{false};
    plat::EventToken _pairingToken{};
    bool _subscribed = false;
};

class BleHealthMonitorWin11 final : public IBleHealthMonitor {
public:
    BleHealthMonitorWin11();
    [[nodiscard]] static std::shared_ptr<BleHealthMonitorWin11> Create(
        plat::ioc::Resolver& resolver);

    void InitConnectionStats() override;
    void UpdateDeviceConnectedStats(plat::WallTime) override {}
    void UpdateDeviceDisconnectedStats(plat::WallTime) override {}
    void SetWindowsRpcHang() override {}
    void SetWindowsRpcDown() override;
    [[nodiscard]] bool IsWindowsDisconnectionBug() const override { return false; }
    [[nodiscard]] bool IsWindowsRpcHang() const override { return false; }
    [[nodiscard]] bool IsWindowsRpcDown() const override { return _isWindowsRpcDown; }
    [[nodiscard]] bool WasPcUnpairedSinceBoot() const override { return false; }

private:
    std::atomic<bool> _isWindowsRpcDown{false};
};

class BleHealthMonitorDummy final : public IBleHealthMonitor {
public:
    void InitConnectionStats() override {}
    void UpdateDeviceConnectedStats(plat::WallTime) override {}
    void UpdateDeviceDisconnectedStats(plat::WallTime) override {}
    void SetWindowsRpcHang() override {}
    void SetWindowsRpcDown() override {}
    [[nodiscard]] bool IsWindowsDisconnectionBug() const override { return false; }
    [[nodiscard]] bool IsWindowsRpcHang() const override { return false; }
    [[nodiscard]] bool IsWindowsRpcDown() const override { return false; }
    [[nodiscard]] bool WasPcUnpairedSinceBoot() const override { return false; }
};

// The monitor the composition registers: the Windows 11 one from build 19500, else the
// Windows 10 one (over the container's pairing state and settings).
[[nodiscard]] std::shared_ptr<IBleHealthMonitor> CreateHealthMonitorForThisWindows(
    plat::ioc::Resolver& resolver);

}  // namespace Brindlewave::Bluetooth::BleClient
