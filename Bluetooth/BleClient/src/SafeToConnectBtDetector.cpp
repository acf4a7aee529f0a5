#include "BleClient/SafeToConnectBtDetector.h"

#include <fmt/format.h>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "DispatcherCalls.h"
#include "FailureKinds.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::BleClient {

using Errors::ExceptionUtils;
using plat::bluetooth::BluetoothConnectionStatus;
using Tasks::TaskCancellationExtensions;
using Threading::BtThreading;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

const char* Bool(bool value) {
    return value ? "True" : "False";
}

std::string StatusName(const std::optional<BluetoothConnectionStatus>& status) {
    if (!status) {
        return "";
    }
    return *status == BluetoothConnectionStatus::Connected ? "Connected" : "Disconnected";
}

}  // namespace

SafeToConnectBtDetector::SafeToConnectBtDetector(
    std::shared_ptr<IBleDeviceProvider> bleDeviceProvider,
    std::shared_ptr<IBtDeviceFactory> btDeviceFactory,
    std::shared_ptr<IBleDeviceInfoProvider> bleDeviceInfoProvider)
    : _bleDeviceProvider(std::move(bleDeviceProvider)),
      _btDeviceFactory(std::move(btDeviceFactory)),
      _bleDeviceInfoProvider(std::move(bleDeviceInfoProvider)) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<SafeToConnectBtDetector> SafeToConnectBtDetector::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<SafeToConnectBtDetector>(
        resolver.Component<IBleDeviceProvider>("bleDeviceProvider"),
        resolver.Component<IBtDeviceFactory>("btDeviceFactory"),
        resolver.Component<IBleDeviceInfoProvider>("bleDeviceInfoProvider"));
}

plat::Task<void> SafeToConnectBtDetector::Start(std::string btId, BleDeviceInfo bleDeviceInfo) {
    Logger::LogFunction("Start");
    const auto self = shared_from_this();
    if (_connectionCancellationToken) {
        co_return;
    }
    _connectionCancellationToken = std::make_unique<plat::CancellationTokenSource>();
    const auto token = _connectionCancellationToken->Token();
    _btId = std::move(btId);
    _bleDeviceInfo = std::move(bleDeviceInfo);
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        co_await GetBtDevice();
    } catch (const plat::OperationCanceledException&) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(failure), "Start");
        CleanUp();
        std::rethrow_exception(failure);
    }
    if (cancelled) {
        Logger::Log("Task cancelled", "Start");
    } else if (token.IsCancellationRequested()) {
        Logger::Log("Already aborted", "Start");
        // Disposed while the device opened: nothing else will release it.
        CleanUp();
        co_return;
    }
    StartProcessChangesLoop(token);
}

void SafeToConnectBtDetector::Dispose() {
    Logger::LogFunction("Dispose");
    DisposeCancellationToken();
}

void SafeToConnectBtDetector::StartProcessChangesLoop(plat::CancellationToken cancellationToken) {
    BtThreading::ObserveFireAndForget(RunProcessChangesLoop(std::move(cancellationToken)));
}

plat::Task<void> SafeToConnectBtDetector::RunProcessChangesLoop(plat::CancellationToken token) {
    Logger::LogFunction("StartProcessChangesLoop");
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        co_await ProcessChangesLoop(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (detail::Is<plat::OperationCanceledException>(failure)) {
        Logger::Log("Task cancelled", "StartProcessChangesLoop");
    } else if (failure) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(failure),
                    "StartProcessChangesLoop");
    }
    CleanUp();
}

plat::Task<void> SafeToConnectBtDetector::ProcessChangesLoop(plat::CancellationToken token) {
    const auto self = shared_from_this();
    while (!token.IsCancellationRequested()) {
        Logger::Log(fmt::format("bt device valid={}, ble device valid={}", Bool(_btDevice != nullptr),
                                Bool(_bleDevice != nullptr)),
                    "ProcessChangesLoop");
        co_await VerifyState(token);
        if (!_bleDevice) {
            const auto btStatus = co_await GetBtStatus();
            if (btStatus == BluetoothConnectionStatus::Connected) {
                co_await GetBleDevice();
            }
        }
        const auto wait = _bleDevice ? WithBleDeviceWaitTime : NoBleDevicePollingTime;
        Logger::Log(fmt::format("waiting up to {} ms for a change", wait.count()),
                    "ProcessChangesLoop");
        bool timedOut = false;
        try {
            co_await TaskCancellationExtensions::ThrowIfCancelled(
                TaskCancellationExtensions::TimeoutAfter(
                    _changeTask.GetTask(), std::chrono::duration_cast<plat::Duration>(wait)),
                token);
        } catch (const plat::TimeoutException&) {
            timedOut = true;
        }
        if (timedOut) {
            Logger::Log("No BLE device, manually polling", "ProcessChangesLoop");
        }
        _changeTask =
            plat::TaskCompletionSource<void>(plat::TaskCreationOptions::RunContinuationsAsynchronously);
    }
}

plat::Task<void> SafeToConnectBtDetector::VerifyState(plat::CancellationToken token) {
    Logger::LogFunction("VerifyState");
    const auto self = shared_from_this();
    const bool previous = _canConnect.load();
    const bool now = co_await CanConnectBt(token);
    _canConnect = now;
    if (now != previous) {
        _stateChanged.Raise();
    }
    if (now) {
        co_return;
    }
    Logger::Log("Holding off BT until BLE is disconnected or BT gets connected by itself",
                "VerifyState");
    const auto bleStatus = co_await GetBleStatus(token);
    if (bleStatus == BluetoothConnectionStatus::Connected && _bleDevice) {
        Logger::Log("Disposing BLE device to allow BLE to disconnect", "VerifyState");
        DisposeBleDevice();
    }
}

plat::Task<bool> SafeToConnectBtDetector::CanConnectBt(plat::CancellationToken token) {
    Logger::LogFunction("CanConnectBt");
    const auto self = shared_from_this();
    const auto btStatus = co_await GetBtStatus();
    if (btStatus == BluetoothConnectionStatus::Connected) {
        Logger::Log("can connect, BT already connected", "CanConnectBt");
        co_return true;
    }
    const auto bleStatus = co_await GetBleStatus(token);
    if (!bleStatus) {
        Logger::Log("cannot connect, BLE status unknown", "CanConnectBt");
        co_return false;
    }
    if (*bleStatus == BluetoothConnectionStatus::Disconnected) {
        Logger::Log("can connect, BLE Disconnected", "CanConnectBt");
        co_return true;
    }
    Logger::Log(fmt::format("cannot connect BT BT status: {} BLE status: {}", StatusName(btStatus),
                            StatusName(bleStatus)),
                "CanConnectBt");
    co_return false;
}

plat::Task<void> SafeToConnectBtDetector::GetBtDevice() {
    const auto self = shared_from_this();
    if (_btDevice) {
        co_return;
    }
    auto device = co_await _btDeviceFactory->FromIdAsync(_btId);
    if (!device) {
        co_return;
    }
    _btDevice = std::move(device);
    Logger::Log("BT device created", "GetBtDevice");
    std::weak_ptr<SafeToConnectBtDetector> weak = self;
    _btToken = _btDevice->ConnectionStatusChanged().Add(
        [weak](const std::shared_ptr<Proxies::IBluetoothDeviceProxy>&) {
            if (const auto detector = weak.lock()) {
                detector->BtConnectionStatusChanged();
            }
        });
}

plat::Task<void> SafeToConnectBtDetector::GetBleDevice() {
    const auto self = shared_from_this();
    if (_bleDevice) {
        Logger::Log("BLE device already created", "GetBleDevice");
        co_return;
    }
    if (!_bleDeviceInfo) {
        co_return;
    }
    auto device = co_await _bleDeviceProvider->GetDeviceWithQuery(
        plat::bluetooth::Selectors::LowEnergyFromPairingState(true), *_bleDeviceInfo);
    if (!device) {
        co_return;
    }
    _bleDevice = std::move(device);
    Logger::Log("BLE device created", "GetBleDevice");
    std::weak_ptr<SafeToConnectBtDetector> weak = self;
    _bleToken = _bleDevice->ConnectionStatusChanged().Add(
        [weak](const std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>& sender) {
            if (const auto detector = weak.lock()) {
                detector->BleConnectionStatusChanged(sender);
            }
        });
}

plat::Task<std::optional<BluetoothConnectionStatus>> SafeToConnectBtDetector::GetBtStatus() {
    const auto device = _btDevice;
    if (!device) {
        co_return std::nullopt;
    }
    co_return co_await device->GetConnectionStatusAsync();
}

plat::Task<std::optional<BluetoothConnectionStatus>> SafeToConnectBtDetector::GetBleStatus(
    plat::CancellationToken token) {
    const auto self = shared_from_this();
    if (_bleDevice) {
        co_return _bleDevice->ConnectionStatus();
    }
    if (!_bleDeviceInfo) {
        co_return std::nullopt;
    }
    const auto infos = co_await TaskCancellationExtensions::ThrowIfCancelled(
        _bleDeviceInfoProvider->GetDeviceInfosWithQuery(
            plat::bluetooth::Selectors::LowEnergyFromConnectionStatus(
                BluetoothConnectionStatus::Connected)),
        token);
    bool found = false;
    if (infos) {
        for (const auto& info : *infos) {
            found = found || (info.DeviceId() && info.DeviceId() == _bleDeviceInfo->DeviceId());
        }
    }
    Logger::Log(fmt::format("device connected using query={}", Bool(found)), "GetBleStatus");
    co_return found ? BluetoothConnectionStatus::Connected : BluetoothConnectionStatus::Disconnected;
}

void SafeToConnectBtDetector::BtConnectionStatusChanged() {
    std::weak_ptr<SafeToConnectBtDetector> weak = weak_from_this();
    BtThreading::Post([weak]() -> plat::Task<void> {
        if (const auto detector = weak.lock()) {
            (void)detector->_changeTask.TrySetResult();
        }
        return plat::CompletedTask();
    });
}

void SafeToConnectBtDetector::BleConnectionStatusChanged(
    const std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>& device) {
    std::weak_ptr<SafeToConnectBtDetector> weak = weak_from_this();
    BtThreading::Post([weak, device]() -> plat::Task<void> {
        Logger::Log("status=" + (device ? StatusName(device->ConnectionStatus()) : std::string()),
                    "BleConnectionStatusChanged");
        if (const auto detector = weak.lock()) {
            (void)detector->_changeTask.TrySetResult();
        }
        return plat::CompletedTask();
    });
}

void SafeToConnectBtDetector::CleanUp() {
    Logger::LogFunction("CleanUp");
    DisposeBtDevice();
    DisposeBleDevice();
    DisposeCancellationToken();
}

void SafeToConnectBtDetector::DisposeBtDevice() {
    if (!_btDevice) {
        return;
    }
    Logger::Log("Disposing BT device", "DisposeBtDevice");
    _btDevice->ConnectionStatusChanged().Remove(_btToken);
    _btDevice->Dispose();
    _btDevice.reset();
}

void SafeToConnectBtDetector::DisposeBleDevice() {
    if (!_bleDevice) {
        return;
    }
    Logger::Log("Disposing BLE device", "DisposeBleDevice");
    _bleDevice->ConnectionStatusChanged().Remove(_bleToken);
    _bleDevice->Dispose();
    _bleDevice.reset();
}

void SafeToConnectBtDetector::DisposeCancellationToken() {
    Logger::LogFunction("DisposeCancellationToken");
    if (_connectionCancellationToken) {
        _connectionCancellationToken->Cancel();
        _connectionCancellationToken.reset();
    }
}

}  // namespace Brindlewave::Bluetooth::BleClient
