/*
 * Runs one Bluetooth LE connection as a background coroutine and keeps reconnecting until it is
 * cancelled or meets an error it treats as final. Connect stores a cancellation source and posts
 * RunLoop, which holds the async mutex while ConnectionLoop obtains a peripheral, builds a central
 * for it, connects, waits for the link to drop and pauses before the next round. The stored source
 * doubles as the mark that a connection is active, so AbortConnection both cancels it and clears
 * it. Disconnect waits on the mutex to learn that the loop has cleaned up. Link changes reported
 * by the central feed the health monitor, whose verdict can block further attempts.
 */
#include "BleClient/BleConnectionManager.h"

#include <exception>
#include <utility>

#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Clock.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::BleClient {

using Errors::ExceptionUtils;
using plat::bluetooth::BluetoothConnectionStatus;
using Threading::BtThreading;
using UiCommon::level_enum;
using UiCommon::Logger;

BleConnectionManager::BleConnectionManager(
    std::shared_ptr<IBlePairingState> pairingState,
    std::shared_ptr<IBleHealthMonitor> healthMonitor,
    std::shared_ptr<Factory::IClassFactory> sessionFactory,
    std::shared_ptr<IBlePeripheralProvider> peripheralProvider,
    std::shared_ptr<IBleDeviceInfoProvider> deviceInfoProvider)
    : _pairingState(std::move(pairingState)),
      _healthMonitor(std::move(healthMonitor)),
      _sessionFactory(std::move(sessionFactory)),
      _deviceInfoProvider(std::move(deviceInfoProvider)),
      _peripheralProvider(std::move(peripheralProvider)) {}

std::shared_ptr<BleConnectionManager> BleConnectionManager::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<BleConnectionManager>(
        resolver.Component<IBlePairingState>("pairingState"),
        resolver.Component<IBleHealthMonitor>("healthMonitor"),
        resolver.Component<Factory::IClassFactory>("sessionFactory"),
        resolver.Component<IBlePeripheralProvider>("peripheralProvider"),
        resolver.Component<IBleDeviceInfoProvider>("deviceInfoProvider"));
}

// Returns a copy made under the lock, so no caller holds a reference to a string that
// SetPeripheralId may be replacing.
std::string BleConnectionManager::PeripheralId() const {
    std::lock_guard lock(_peripheralIdMutex);
    return _peripheralId;
}

void BleConnectionManager::SetPeripheralId(std::string id) {
    std::lock_guard lock(_peripheralIdMutex);
    _peripheralId = std::move(id);
}

// Returns as soon as the loop is posted; progress is reported through DispatchState. Only the two
// checks at the top throw to the caller, while later failures belong to the posted task.
void BleConnectionManager::Connect(BleDeviceInfo deviceInfo) {
    Logger::LogFunction("Connect");
    if (_connectionCancellationToken) {
        Logger::Log("Already connecting", "Connect");
        throw BleException(BleError::AlreadyConnected);
    }
    // Runs before the source is stored, so a refused call leaves no mark that would make the next
    // Connect fail as already connected.
    VerifySystemBleUp();
    auto source = std::make_shared<plat::CancellationTokenSource>();
    _connectionCancellationToken = source;
    _healthMonitor->InitConnectionStats();
    Logger::LogPrivate("Device info=" + deviceInfo.ToString(), "Connect");
    // The closure owns a strong reference to the manager. RunLoop takes its arguments by value, so
    // its coroutine frame keeps its own copies across suspensions.
    auto self = shared_from_this();
    auto loop = [self, deviceInfo = std::move(deviceInfo), source]() {
        return self->RunLoop(deviceInfo, source);
    };
    BtThreading::ObserveFireAndForget(BtThreading::PostAsync(std::move(loop)));
}

// Wraps ConnectionLoop with the lock, the final TERMINATED state and the clearing of the source.
// Cancellation counts as a normal end; any other exception is held back until that work is done
// and then rethrown.
plat::Task<void> BleConnectionManager::RunLoop(
    BleDeviceInfo deviceInfo, std::shared_ptr<plat::CancellationTokenSource> source) {
    std::exception_ptr unhandled;
    try {
        // Held for the whole life of the connection. A Connect issued after an abort may pass its
        // own check at once, but its loop waits here until the previous one has released its
        // devices.
        const auto grant = co_await _mutex.LockAsync("Connect");
        std::exception_ptr failure;
        try {
            co_await ConnectionLoop(deviceInfo, source->Token());
        } catch (...) {
            failure = std::current_exception();
        }
        // The failure is parked first so that the lock is given back on both paths. This happens
        // before TERMINATED is raised, so a waiting Disconnect may resume before listeners see
        // that state.
        grant->Dispose();
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const plat::OperationCanceledException&) {
        Logger::Log("cancelled", "Connect");
    } catch (...) {
        unhandled = std::current_exception();
    }
    DispatchState(BleConnectionState::TERMINATED);
    // A loop that ended on its own would otherwise leave its source behind, and every later
    // Connect would be refused as already connected.
    if (_connectionCancellationToken == source) {
        // Only this loop's own source is cleared. If Disconnect took out source A and a new
        // Connect stored B, the loop of A finds B here and leaves it alone.
        _connectionCancellationToken.reset();
    }
    if (unhandled) {
        std::rethrow_exception(unhandled);
    }
}

// Each round ends in one of three ways: a clean disconnect starts the next round, a retryable
// BleException starts it after a pause, and everything else leaves the loop. The peripheral and
// central are reused between rounds unless PrepareReconnection drops them.
plat::Task<void> BleConnectionManager::ConnectionLoop(BleDeviceInfo deviceInfo,
                                                      plat::CancellationToken token) {
    Logger::LogFunction("ConnectionLoop");
    Peripheral peripheral;
    bool pauseFirst = false;
    std::exception_ptr unhandled;
    while (!token.IsCancellationRequested()) {
        Logger::Log("loop start", "ConnectionLoop");
        std::exception_ptr failure;
        bool noDevice = false;
        try {
            // The pause sits inside the try, so a cancellation or a lost pairing noticed while
            // waiting is sorted by the same handling as a failure to connect.
            if (pauseFirst) {
                pauseFirst = false;
                co_await WaitToRetry(token);
            }
            if (!peripheral) {
                peripheral = co_await GetPeripheral(deviceInfo, token);
                if (peripheral) {
                    SetUpPeripheral(peripheral);
                } else {
                    // Ends the loop without an exception; RunLoop then clears the source, as
                    // AbortConnection is not called on this path.
                    noDevice = true;
                }
            }
            if (!noDevice) {
                co_await ConnectOnce(token);
                Logger::Log("disconnected", "ConnectionLoop");
                peripheral = co_await PrepareReconnection(std::move(peripheral), token);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (noDevice) {
            Logger::Log(level_enum::err, "Could not get device", "ConnectionLoop");
            break;
        }
        if (!failure) {
            continue;
        }
        // Tested ahead of the exception's type, so a fatal RPC failure ends the loop even if it
        // would otherwise match a retryable case.
        if (BtExceptionExtenstions::IsFatalRpcException(failure)) {
            Logger::Log(level_enum::err, "Rpc ex=" + ExceptionUtils::ToStringNoStack(failure),
                        "ConnectionLoop");
            _healthMonitor->SetWindowsRpcDown();
            AbortConnection();
            break;
        }
        // Leaving is the default, and only the default case of the switch turns it off.
        // Cancellation leaves quietly, while an unknown exception is kept and rethrown after the
        // cleanup below.
        bool leave = true;
        try {
            std::rethrow_exception(failure);
        } catch (const BleException& ble) {
            Logger::Log(level_enum::err, ble.Message(), "ConnectionLoop");
            switch (ble.Error()) {
                case BleError::BleUnpaired:
                    _pairingState->SetIsPcPaired(false);
                    AbortConnection();
                    break;
                case BleError::SystemRpcHang:
                case BleError::SystemRpcDown:
                case BleError::BtOff:
                case BleError::FailedToGetDevice:
                    AbortConnection();
                    break;
                default:
                    // Retrying at once would spin against a stack that keeps failing.
                    pauseFirst = true;
                    leave = false;
                    break;
            }
        } catch (const plat::OperationCanceledException&) {
        } catch (...) {
            unhandled = std::current_exception();
        }
        if (leave) {
            break;
        }
    }
    // Reached from every break as well as from the loop condition, and placed before the rethrow
    // so that an unknown exception does not skip the release.
    DisposePeripheralAndCentral(peripheral);
    Logger::Log("done", "ConnectionLoop");
    if (unhandled) {
        std::rethrow_exception(unhandled);
    }
}

void BleConnectionManager::ThrowIfCancelled(plat::CancellationToken token,
                                            UiCommon::Member member) {
    if (token.IsCancellationRequested()) {
        Logger::Log(level_enum::warn, "connection cancelled", member);
        throw plat::TaskCanceledException();
    }
}

// Prefers a peripheral the provider already has and searches only when there is none. A null
// result is passed on and ends ConnectionLoop. The reference parameter stays valid across the
// awaits because the info lives in the frame of ConnectionLoop, which awaits this call.
plat::Task<BleConnectionManager::Peripheral> BleConnectionManager::GetPeripheral(
    const BleDeviceInfo& deviceInfo, plat::CancellationToken token) {
    Logger::LogFunction("GetPeripheral");
    auto existing = co_await _peripheralProvider->GetExistingPeripheral(deviceInfo, token);
    if (existing) {
        _pairingState->SetIsPcPaired(existing->IsPaired());
        co_return existing;
    }
    if (!deviceInfo.Name() || deviceInfo.Name()->empty()) {
        // A device known only by its id is never searched for.
        throw BleException(BleError::BleUnpaired);
    }
    // The lookup above may have taken a while, so a cancellation is caught before a search is
    // announced.
    ThrowIfCancelled(token, "GetPeripheral");
    DispatchState(BleConnectionState::SEARCHING_DEVICE);
    co_return co_await _peripheralProvider->FindNewPeripheral(deviceInfo, token);
}

// Must run before ConnectOnce, which uses the central made here, and before pairing checks can
// have any effect, as they need the stored id.
void BleConnectionManager::SetUpPeripheral(const Peripheral& peripheral) {
    SetPeripheralId(peripheral->DeviceId());
    plat::ioc::Arguments arguments;
    arguments.Add("peripheral", peripheral);
    _central = _sessionFactory->Resolve<IBleCentral>(arguments);
    // A strong pointer in the handler would let the central own the manager that owns it.
    std::weak_ptr<BleConnectionManager> weak = weak_from_this();
    _centralToken =
        _central->ConnectionStatusChanged().Add([weak](BluetoothConnectionStatus status) {
            if (const auto self = weak.lock()) {
                self->OnLinkStatusChanged(status);
            }
        });
}

// Covers one session from connecting to link loss. The pairing check comes before CONNECTING, so a
// lost pairing raises no state here. After that DISCONNECTED always follows: a failed attempt
// gives CONNECTING, DISCONNECTED, with no CONNECTED between them.
plat::Task<void> BleConnectionManager::ConnectOnce(plat::CancellationToken token) {
    co_await VerifyBlePaired();
    DispatchState(BleConnectionState::CONNECTING);
    // The local copy keeps the central alive across the awaits even if the member is emptied
    // meanwhile.
    const auto central = _central;
    std::exception_ptr failure;
    try {
        co_await central->Connect(token);
        DispatchState(BleConnectionState::CONNECTED);
        co_await central->WaitForDisconnection(token);
    } catch (...) {
        failure = std::current_exception();
    }
    DispatchState(BleConnectionState::DISCONNECTED);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

plat::Task<BleConnectionManager::Peripheral> BleConnectionManager::PrepareReconnection(
    Peripheral peripheral, plat::CancellationToken token) {
    Logger::LogFunction("PrepareReconnection");
    ThrowIfCancelled(token, "PrepareReconnection");
    if (!_pairingState->IsPcPaired()) {
        // Resets the local peripheral too, so null is returned and the next round looks the device
        // up again instead of reusing the old object.
        DisposePeripheralAndCentral(peripheral);
    }
    VerifySystemBleUp();
    Logger::Log("Waiting to retry", "PrepareReconnection");
    co_await WaitToRetry(token);
    co_return peripheral;
}

// Splits the pause into RECONNECTION_CHECKS steps so that a lost pairing is noticed between steps
// rather than after the full wait. Each check precedes its delay; the one after the last delay is
// left to ConnectOnce.
plat::Task<void> BleConnectionManager::WaitToRetry(plat::CancellationToken token) {
    const auto clock = plat::DefaultClock();
    for (int check = 0; check < RECONNECTION_CHECKS; ++check) {
        co_await VerifyBlePaired();
        co_await clock->Delay(
            std::chrono::duration_cast<plat::Duration>(RECONNECTION_CHECK_INTERVAL), token);
    }
}

plat::Task<void> BleConnectionManager::VerifyBlePaired() {
    const bool unpaired = co_await WasBleUnpaired();
    if (unpaired) {
        Logger::Log(level_enum::warn, "ble stuck", "VerifyBlePaired");
        throw BleException(BleError::BleUnpaired);
    }
}

// True only when the pairing state says the PC is paired but the system says otherwise. A pairing
// already known to be gone on either side, or an empty id, gives false, so the wait after a
// dropped peripheral is a plain delay.
plat::Task<bool> BleConnectionManager::WasBleUnpaired() {
    Logger::LogFunction("WasBleUnpaired");
    const auto id = PeripheralId();
    if (_pairingState->WasPhoneUnpaired() || !_pairingState->IsPcPaired() || id.empty()) {
        co_return false;
    }
    const bool paired = co_await _deviceInfoProvider->IsPaired(id);
    if (!paired) {
        Logger::Log(level_enum::critical, "Device unpaired from PC!!!!!!", "WasBleUnpaired");
        co_return true;
    }
    co_return false;
}

// A hang is reported in preference to a down state when both are set. ConnectionLoop treats both
// errors as final.
void BleConnectionManager::VerifySystemBleUp() {
    if (_healthMonitor->IsWindowsRpcHang()) {
        Logger::Log(level_enum::warn, "rpc hang", "VerifySystemBleUp");
        throw BleException(BleError::SystemRpcHang);
    }
    if (_healthMonitor->IsWindowsRpcDown()) {
        Logger::Log(level_enum::warn, "rpc down", "VerifySystemBleUp");
        throw BleException(BleError::SystemRpcDown);
    }
}

void BleConnectionManager::AbortConnection() {
    Logger::LogFunction("AbortConnection");
    // Emptying the member before Cancel makes a repeated call do nothing and lets Connect pass its
    // check right away.
    const auto source = std::move(_connectionCancellationToken);
    _connectionCancellationToken.reset();
    if (!source) {
        return;
    }
    try {
        source->Cancel();
    } catch (const plat::ObjectDisposedException&) {
        Logger::Log(level_enum::warn, ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "AbortConnection");
    } catch (const plat::AggregateException&) {
        Logger::Log(level_enum::warn, ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "AbortConnection");
    }
}

// Accepts a null peripheral and a missing central, so a second call after PrepareReconnection has
// already cleaned up is harmless. The caller's pointer is reset as well.
void BleConnectionManager::DisposePeripheralAndCentral(Peripheral& peripheral) {
    // The central holds this manager as its pairing validator, so it is let go of first,
    // whatever its release does: kept, the two would keep each other alive.
    if (const auto central = std::exchange(_central, nullptr)) {
        Logger::Log("Disposing central", "DisposePeripheralAndCentral");
        // Uses the token saved by SetUpPeripheral; a central that stays alive a little longer no
        // longer feeds the health statistics.
        central->ConnectionStatusChanged().Remove(_centralToken);
        try {
            _sessionFactory->Release(central);
        } catch (const std::exception&) {
            // A container already torn down has disposed the central itself; the peripheral
            // must still be closed.
            Logger::Log(level_enum::warn, ExceptionUtils::ToStringNoStack(std::current_exception()),
                        "DisposePeripheralAndCentral");
        }
    }
    if (peripheral) {
        Logger::Log("Disposing peripheral", "DisposePeripheralAndCentral");
        peripheral->Dispose();
        peripheral.reset();
    }
    SetPeripheralId({});
}

// Any status other than Connected counts as a disconnect. The monitor subtracts the two wall-clock
// times to get the session length.
void BleConnectionManager::OnLinkStatusChanged(BluetoothConnectionStatus status) {
    const auto now = plat::DefaultClock()->WallNow();
    if (status == BluetoothConnectionStatus::Connected) {
        _healthMonitor->UpdateDeviceConnectedStats(now);
    } else {
        _healthMonitor->UpdateDeviceDisconnectedStats(now);
    }
}

// Sends the id stored at this moment. It is empty for SEARCHING_DEVICE, which precedes
// SetUpPeripheral, and for TERMINATED after the loop's cleanup.
void BleConnectionManager::DispatchState(BleConnectionState state) {
    Logger::Log("state=" + ToString(state), "DispatchState");
    _connectionStateUpdated.Raise(state, PeripheralId());
}

plat::Task<void> BleConnectionManager::Disconnect() {
    Logger::LogFunction("Disconnect");
    AbortConnection();
    Logger::Log("before waiting for mutex", "Disconnect");
    auto nothing = [] {
    };
    // The empty action serves as a barrier: it can run only once the loop has released the mutex,
    // hence after its peripheral and central are disposed.
    co_await _mutex.InvokeLocked(nothing, "Disconnect");
    Logger::Log("after waiting for mutex", "Disconnect");
}

void BleConnectionManager::RefreshPeripheralServices() {
    Logger::LogFunction("RefreshPeripheralServices");
    if (_central) {
        _central->RefreshPeripheralServices();
    }
}

// Unlike Disconnect, this does not wait for a running loop to finish its cleanup.
void BleConnectionManager::Dispose() {
    Logger::LogFunction("Dispose");
    if (_disposed) {
        Logger::Log(level_enum::warn, "Already disposed", "Dispose");
        return;
    }
    _disposed = true;
    AbortConnection();
    _mutex.CancelAll();
}

}  // namespace Brindlewave::Bluetooth::BleClient
