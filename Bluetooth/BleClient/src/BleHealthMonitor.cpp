/*
 * Judges from pairing events and session lengths whether the system's Bluetooth stack can still be
 * used, and the connection manager asks for that verdict before it connects. The Windows 10
 * monitor counts suspiciously short sessions and turns a pattern of them into an unpaired mark for
 * the PC or the phone. The Windows 11 monitor only records that RPC went down.
 * CreateHealthMonitorForThisWindows picks between them by system version.
 */
#include "BleClient/BleHealthMonitor.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "Common/Os/WindowsVersion.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::BleClient {

using UiCommon::level_enum;
using UiCommon::Logger;

std::shared_ptr<BleSettingsDummy> BleSettingsDummy::Create(plat::ioc::Resolver&) {
    return std::make_shared<BleSettingsDummy>();
}

BleHealthMonitorWin10::BleHealthMonitorWin10(std::shared_ptr<IBlePairingState> pairingState,
                                             std::shared_ptr<IBleSettings> bleSettings)
    : _pairingState(std::move(pairingState)), _bleSettings(std::move(bleSettings)) {
    Logger::LogFunction(".ctor");
}

// Start has to wait until a shared_ptr owns the monitor: inside the constructor weak_from_this
// would be empty and the pairing handler would never reach the object.
std::shared_ptr<BleHealthMonitorWin10> BleHealthMonitorWin10::Make(
    std::shared_ptr<IBlePairingState> pairingState, std::shared_ptr<IBleSettings> bleSettings) {
    auto monitor =
        std::make_shared<BleHealthMonitorWin10>(std::move(pairingState), std::move(bleSettings));
    monitor->Start();
    return monitor;
}

void BleHealthMonitorWin10::Start() {
    std::weak_ptr<BleHealthMonitorWin10> weak = weak_from_this();
    _pairingToken = _pairingState->DevicePairingChanged().Add([weak](bool paired) {
        if (const auto self = weak.lock()) {
            self->OnDevicePairingChanged(paired);
        }
    });
    _subscribed = true;
    // A mark saved earlier puts the new monitor into the hang state from the start, before any
    // session is measured.
    if (_bleSettings->WasPcBleUnpairedSinceBoot()) {
        SetPcWasUnpairedSinceBoot();
    }
}

// Needed when the monitor goes away without Dispose, which clears the flag after unsubscribing.
BleHealthMonitorWin10::~BleHealthMonitorWin10() {
    if (_subscribed) {
        _pairingState->DevicePairingChanged().Remove(_pairingToken);
    }
}

std::shared_ptr<BleHealthMonitorWin10> BleHealthMonitorWin10::Create(
    plat::ioc::Resolver& resolver) {
    return Make(resolver.Component<IBlePairingState>("pairingState"),
                resolver.Component<IBleSettings>("bleSettings"));
}

// Keeps the mark in memory and in the settings, then reports a hang, so the manager's next system
// check throws SystemRpcHang.
void BleHealthMonitorWin10::SetPcWasUnpairedSinceBoot() {
    Logger::LogFunction("SetPcWasUnpairedSinceBoot");
    _wasPcUnpairedSinceBoot = true;
    _bleSettings->SaveBleWasUnpaired();
    SetWindowsRpcHang();
}

// Pairing again updates only the saved setting. The hang and unpaired flags of this instance stay
// set, so IsWindowsRpcHang keeps returning true.
void BleHealthMonitorWin10::OnDevicePairingChanged(bool paired) {
    Logger::Log(fmt::format("paired={}", paired), "OnDevicePairingChanged");
    if (paired) {
        _bleSettings->SaveBleWasPaired();
    } else {
        SetPcWasUnpairedSinceBoot();
    }
}

// The manager calls this once per Connect and not per reconnect, so the counters build up over all
// the sessions of one loop.
void BleHealthMonitorWin10::InitConnectionStats() {
    Logger::LogFunction("InitConnectionStats");
    _shortConnectionCounter = 0;
    _veryShortConnectionCounter = 0;
    _thirtySecondConnectionCount = 0;
    _lastConnectionTime.reset();
}

void BleHealthMonitorWin10::UpdateDeviceConnectedStats(plat::WallTime connectedTime) {
    Logger::LogFunction("UpdateDeviceConnectedStats");
    // A repeated connected event keeps the first time, so the session is measured from its real
    // start.
    if (!_lastConnectionTime) {
        _lastConnectionTime = connectedTime;
    }
}

void BleHealthMonitorWin10::UpdateDeviceDisconnectedStats(plat::WallTime disconnectedTime) {
    Logger::LogFunction("UpdateDeviceDisconnectedStats");
    // Ignores a disconnect without a matching connect, including a second one in a row, because
    // the time is reset below.
    if (!_lastConnectionTime) {
        return;
    }
    const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(
                              disconnectedTime - *_lastConnectionTime)
                              .count();
    Logger::Log(fmt::format("Connection duration={} ms", duration),
                "UpdateDeviceDisconnectedStats");
    // A length equal to a bound falls into the longer band. One very short and one short session
    // leave both counters at 1, as neither resets the other; a longer session then sets both to 0.
    if (duration < VERY_SHORT_SESSION_HIGH_BOUND) {
        ++_veryShortConnectionCounter;
    } else if (duration < SHORT_SESSION_HIGH_BOUND) {
        ++_shortConnectionCounter;
    } else {
        _shortConnectionCounter = 0;
        _veryShortConnectionCounter = 0;
    }
    // Both bounds are exclusive, and one session outside them restarts the count, so only an
    // unbroken run can reach the limit.
    if (duration > THIRTY_SEC_SESSION_LOW_BOUND && duration < THIRTY_SEC_SESSION_HIGH_BOUND) {
        ++_thirtySecondConnectionCount;
    } else {
        _thirtySecondConnectionCount = 0;
    }
    _lastConnectionTime.reset();
    Logger::Log(fmt::format("Short connection counter={}, very short counter={}, 30 sec counter={}",
                            _shortConnectionCounter, _veryShortConnectionCounter,
                            _thirtySecondConnectionCount.load()),
                "UpdateDeviceDisconnectedStats");
    // Repeated short sessions are blamed on the PC side, unless the phone is already known to be
    // unpaired.
    if (_shortConnectionCounter >= MIN_SHORT_SESSION_FOR_PC_UNPAIR &&
        !_pairingState->WasPhoneUnpaired()) {
        Logger::Log(level_enum::warn,
                    "Disconnection pattern looks like ble unpairing, marking unpaired",
                    "UpdateDeviceDisconnectedStats");
        SetPcWasUnpairedSinceBoot();
    }
    // Repeated very short sessions point to the phone instead, but only while the short counter is
    // below its own limit, so one call cannot blame both sides by these counters.
    if (_veryShortConnectionCounter >= MIN_VERY_SHORT_SESSION_FOR_PHONE_UNPAIR &&
        _shortConnectionCounter < MIN_SHORT_SESSION_FOR_PC_UNPAIR) {
        _pairingState->SetWasPhoneUnpaired(true);
    }
    if (_pairingState->IsPairedFromPcOnly()) {
        Logger::Log(level_enum::warn, "Paired from one side only", "UpdateDeviceDisconnectedStats");
    }
}

void BleHealthMonitorWin10::SetWindowsRpcHang() {
    Logger::LogFunction("SetWindowsRpcHang");
    _pcBleStuck = true;
}

// A fatal RPC failure leaves no mark on this monitor.
void BleHealthMonitorWin10::SetWindowsRpcDown() {}

bool BleHealthMonitorWin10::IsWindowsDisconnectionBug() const {
    return _thirtySecondConnectionCount >= MIN_30_SEC_SESSION_FOR_WIN_BUG;
}

// Either flag is enough: one is set by any reported hang, the other only by an unpairing.
bool BleHealthMonitorWin10::IsWindowsRpcHang() const {
    return _pcBleStuck || _wasPcUnpairedSinceBoot;
}

// Clearing the flag keeps a second call and the destructor from removing the token again.
void BleHealthMonitorWin10::Dispose() {
    Logger::LogFunction("Dispose");
    if (_subscribed) {
        _pairingState->DevicePairingChanged().Remove(_pairingToken);
        _subscribed = false;
    }
}

BleHealthMonitorWin11::BleHealthMonitorWin11() {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<BleHealthMonitorWin11> BleHealthMonitorWin11::Create(plat::ioc::Resolver&) {
    return std::make_shared<BleHealthMonitorWin11>();
}

void BleHealthMonitorWin11::InitConnectionStats() {
    Logger::LogFunction("InitConnectionStats");
}

void BleHealthMonitorWin11::SetWindowsRpcDown() {
    Logger::LogFunction("SetWindowsRpcDown");
    _isWindowsRpcDown = true;
}

std::shared_ptr<IBleHealthMonitor> CreateHealthMonitorForThisWindows(
    plat::ioc::Resolver& resolver) {
    if (Os::WindowsVersion::IsWindows11OrAbove()) {
        Logger::Log("NOT creating BLE health monitor on win11 and above.", "Install");
        return BleHealthMonitorWin11::Create(resolver);
    }
    Logger::Log("creating BLE health monitor on win10.", "Install");
    return BleHealthMonitorWin10::Create(resolver);
}

}  // namespace Brindlewave::Bluetooth::BleClient
