#include "BleClient/SafeToConnectBleDetector.h"

#include <fmt/format.h>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::BleClient {

using Errors::ExceptionUtils;
using plat::bluetooth::BluetoothConnectionStatus;
using Threading::BtThreading;
using UiCommon::level_enum;
using UiCommon::Logger;

SafeToConnectBleDetector::SafeToConnectBleDetector(std::shared_ptr<IBtDeviceFactory> btDeviceFactory)
    : _btDeviceFactory(std::move(btDeviceFactory)) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<SafeToConnectBleDetector> SafeToConnectBleDetector::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<SafeToConnectBleDetector>(
        resolver.Component<IBtDeviceFactory>("btDeviceFactory"));
}

plat::Task<void> SafeToConnectBleDetector::Start(std::string btId, BleDeviceInfo) {
    Logger::LogFunction("Start");
    const auto self = shared_from_this();
    if (_started) {
        Logger::Log("already started", "Start");
        co_return;
    }
    _started = true;
    if (!_btDevice) {
        std::shared_ptr<Proxies::IBluetoothDeviceProxy> device;
        std::exception_ptr failure;
        try {
            device = co_await _btDeviceFactory->FromIdAsync(std::move(btId));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(failure), "Start");
            _started = false;
            std::rethrow_exception(failure);
        }
        _btDevice = std::move(device);
        Logger::Log("Bt device created", "Start");
        if (!_btDevice) {
            // The classic device is required; the detector stays marked as started.
            throw plat::NullReferenceException();
        }
        std::weak_ptr<SafeToConnectBleDetector> weak = self;
        _btToken = _btDevice->ConnectionStatusChanged().Add(
            [weak](const std::shared_ptr<Proxies::IBluetoothDeviceProxy>&) {
                if (const auto detector = weak.lock()) {
                    detector->BtConnectionStatusChanged();
                }
            });
    }
    if (_disposed) {
        CleanUp();
    } else {
        VerifyState();
    }
}

void SafeToConnectBleDetector::VerifyState() {
    BtThreading::ObserveFireAndForget(VerifyStateAsync());
}

plat::Task<void> SafeToConnectBleDetector::VerifyStateAsync() {
    const auto self = shared_from_this();
    const auto device = _btDevice;
    if (!device) {
        co_return;
    }
    const auto status = co_await device->GetConnectionStatusAsync();
    const bool connected = status == BluetoothConnectionStatus::Connected;
    Logger::Log(std::string("status=") + (connected ? "Connected" : "Disconnected"), "VerifyState");
    const bool previous = _canConnect.exchange(connected);
    Logger::Log(fmt::format("can connect={}", connected ? "True" : "False"), "VerifyState");
    if (previous != connected) {
        _stateChanged.Raise();
    }
}

void SafeToConnectBleDetector::BtConnectionStatusChanged() {
    std::weak_ptr<SafeToConnectBleDetector> weak = weak_from_this();
    BtThreading::Post([weak]() -> plat::Task<void> {
        if (const auto detector = weak.lock()) {
            return detector->VerifyStateAsync();
        }
        return plat::CompletedTask();
    });
}

void SafeToConnectBleDetector::CleanUp() {
    if (!_btDevice) {
        return;
    }
    Logger::Log("Disposing BT device", "CleanUp");
    _btDevice->ConnectionStatusChanged().Remove(_btToken);
    _btDevice->Dispose();
    _btDevice.reset();
}

void SafeToConnectBleDetector::Dispose() {
    Logger::LogFunction("Dispose");
    CleanUp();
    _disposed = true;
}

}  // namespace Brindlewave::Bluetooth::BleClient
