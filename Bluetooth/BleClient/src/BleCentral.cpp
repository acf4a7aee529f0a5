#include "BleClient/BleCentral.h"

#include <fmt/format.h>

#include <exception>

#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "BluetoothUtils/Utils/BleScanner.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "plat/TaskCombinators.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::BleClient {

using Errors::ExceptionUtils;
using plat::bluetooth::BluetoothConnectionStatus;
using Tasks::TaskCancellationExtensions;
using Threading::BtThreading;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

std::string StatusName(BluetoothConnectionStatus status) {
    return status == BluetoothConnectionStatus::Connected ? "Connected" : "Disconnected";
}

}  // namespace

BleCentral::BleCentral(std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> peripheral,
                       std::shared_ptr<IBlePairingValidator> pairingValidator,
                       std::shared_ptr<Gatt::IGattServiceContainer> serviceContainer,
                       std::shared_ptr<Factory::IClassFactory> classFactory,
                       std::shared_ptr<IGattSessionFactory> gattSessionFactory)
    : _pairingValidator(std::move(pairingValidator)),
      _serviceContainer(std::move(serviceContainer)),
      _classFactory(std::move(classFactory)),
      _gattSessionFactory(std::move(gattSessionFactory)),
      _peripheral(std::move(peripheral)),
      _peripheralId(_peripheral ? _peripheral->DeviceId() : std::string()),
      _deviceConnectedTask(NewSignal()),
      _deviceDisconnectedTask(NewSignal()),
      _refreshServicesTask(NewSignal()) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<BleCentral> BleCentral::Make(
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> peripheral,
    std::shared_ptr<IBlePairingValidator> pairingValidator,
    std::shared_ptr<Gatt::IGattServiceContainer> serviceContainer,
    std::shared_ptr<Factory::IClassFactory> classFactory,
    std::shared_ptr<IGattSessionFactory> gattSessionFactory) {
    auto central = std::make_shared<BleCentral>(
        std::move(peripheral), std::move(pairingValidator), std::move(serviceContainer),
        std::move(classFactory), std::move(gattSessionFactory));
    central->Subscribe();
    return central;
}

std::shared_ptr<BleCentral> BleCentral::Create(plat::ioc::Resolver& resolver) {
    return Make(resolver.Component<Proxies::IBluetoothLEDeviceProxy>("peripheral"),
                resolver.Component<IBlePairingValidator>("pairingValidator"),
                resolver.Component<Gatt::IGattServiceContainer>("serviceContainer"),
                resolver.Component<Factory::IClassFactory>("classFactory"),
                resolver.Component<IGattSessionFactory>("gattSessionFactory"));
}

BleCentral::~BleCentral() {
    Unsubscribe();
}

BleCentral::Signal BleCentral::NewSignal() {
    Signal signal;
    // A failed signal nobody waits for is no unobserved failure.
    TaskCancellationExtensions::IgnoreUnawaitedTask(signal.GetTask());
    return signal;
}

void BleCentral::Subscribe() {
    std::weak_ptr<BleCentral> weak = weak_from_this();
    _serviceInvalidatedToken = _serviceContainer->ServiceInvalidated().Add([weak] {
        if (const auto self = weak.lock()) {
            Logger::LogFunction("OnServiceInvalidated");
            self->RefreshPeripheralServices();
        }
    });
    if (!_peripheral) {
        return;
    }
    _statusToken = _peripheral->ConnectionStatusChanged().Add([weak](const Peripheral& sender) {
        if (const auto self = weak.lock()) {
            BtThreading::ObserveFireAndForget(self->OnPeripheralStatusChanged(sender));
        }
    });
    _servicesToken = _peripheral->GattServicesChanged().Add([weak](const Peripheral&) {
        if (const auto self = weak.lock()) {
            BtThreading::ObserveFireAndForget(self->OnPeripheralServicesChanged());
        }
    });
}

void BleCentral::Unsubscribe() {
    _serviceContainer->ServiceInvalidated().Remove(_serviceInvalidatedToken);
    if (_peripheral) {
        _peripheral->ConnectionStatusChanged().Remove(_statusToken);
        _peripheral->GattServicesChanged().Remove(_servicesToken);
    }
}

void BleCentral::RefreshPeripheralServices() {
    Logger::LogFunction("RefreshPeripheralServices");
    (void)_refreshServicesTask.TrySetResult();
}

plat::Task<void> BleCentral::Connect(plat::CancellationToken token) {
    Logger::LogFunction("Connect");
    _deviceConnectedTask = NewSignal();
    _deviceDisconnectedTask = NewSignal();
    _refreshServicesTask = NewSignal();
    plat::ioc::Arguments passive;
    passive.Add("passive", true);
    const auto scanner = _classFactory->Resolve<IBleScanner>(passive);
    std::exception_ptr failure;
    try {
        scanner->SearchDevice(std::nullopt);
        co_await ConnectToPeripheral(token);
    } catch (...) {
        failure = std::current_exception();
    }
    _classFactory->Release(scanner);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

plat::Task<void> BleCentral::ConnectToPeripheral(plat::CancellationToken token) {
    Logger::LogPrivate("device=" + _peripheralId, "ConnectToPeripheral");
    if (token.IsCancellationRequested()) {
        Logger::Log(level_enum::warn, "connection cancelled", "ConnectToPeripheral");
        throw plat::TaskCanceledException();
    }
    if (!_peripheral) {
        throw plat::ObjectDisposedException("The central was disposed.");
    }
    std::exception_ptr failure;
    try {
        const auto access = co_await _peripheral->RequestAccessAsync();
        Logger::Log(fmt::format("result={}", static_cast<int>(access)), "ConnectToPeripheral");
        if (!_session) {
            _session = co_await _gattSessionFactory->FromDeviceId(_peripheralId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!BtExceptionExtenstions::IsNonFatalBluetoothException(failure)) {
            std::rethrow_exception(failure);
        }
        Logger::Log(
            level_enum::err,
            "got exception getting session factory " + ExceptionUtils::ToStringNoStack(failure),
            "ConnectToPeripheral");
    }
    if (!_session) {
        Logger::Log(level_enum::err, "Failed to get session", "ConnectToPeripheral");
        throw BleException(BleError::FailedToInitSession);
    }
    Logger::Log(fmt::format("Session CanMaintainConnection={}", _session->CanMaintainConnection()),
                "ConnectToPeripheral");
    _session->SetMaintainConnection(true);
    Logger::Log("checking connected.", "ConnectToPeripheral");
    if (_peripheral->ConnectionStatus() != BluetoothConnectionStatus::Connected) {
        Logger::Log("not connected, waiting", "ConnectToPeripheral");
        co_await TaskCancellationExtensions::ThrowIfCancelled(_deviceConnectedTask.GetTask(),
                                                              token);
    }
    Logger::Log("connected", "ConnectToPeripheral");
    co_await UpdateServices(token);
}

plat::Task<void> BleCentral::UpdateServices(plat::CancellationToken token) {
    Logger::LogFunction("UpdateServices");
    std::exception_ptr failure;
    try {
        co_await _serviceContainer->UpdateServices(_peripheral, token);
        Logger::Log("finished update services.", "UpdateServices");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!BtExceptionExtenstions::IsNonFatalBluetoothException(failure)) {
            std::rethrow_exception(failure);
        }
        Logger::Log(level_enum::err, "got exception " + ExceptionUtils::ToStringNoStack(failure),
                    "UpdateServices");
    }
}

plat::Task<void> BleCentral::WaitForDisconnection(plat::CancellationToken token) {
    auto disconnected = _deviceDisconnectedTask.GetTask();
    auto refresh = _refreshServicesTask.GetTask();
    while (true) {
        auto first = plat::WhenAny(std::vector<plat::Task<void>>{disconnected, refresh});
        const auto completed = co_await TaskCancellationExtensions::ThrowIfCancelled(first, token);
        if (completed == disconnected) {
            Logger::Log("disconnection task triggered.", "WaitForDisconnection");
            if (!_peripheral ||
                _peripheral->ConnectionStatus() == BluetoothConnectionStatus::Disconnected) {
                Logger::Log("Disconnected task set", "WaitForDisconnection");
                co_return;
            }
            Logger::Log("Disconnected task set but already reconnected, ignoring",
                        "WaitForDisconnection");
            _deviceDisconnectedTask = NewSignal();
            disconnected = _deviceDisconnectedTask.GetTask();
            continue;
        }
        _refreshServicesTask = NewSignal();
        refresh = _refreshServicesTask.GetTask();
        co_await UpdateServices(token);
    }
}

plat::Task<void> BleCentral::OnPeripheralStatusChanged(Peripheral sender) {
    const bool unpaired = co_await _pairingValidator->WasBleUnpaired();
    auto self = shared_from_this();
    auto handle = [self, unpaired, sender]() -> plat::Task<void> {
        self->HandleStatusChangedOnBtThread(unpaired, sender);
        co_return;
    };
    co_await BtThreading::PostAsync(std::move(handle));
}

void BleCentral::FailDisconnectedUnpaired() {
    Logger::Log("ble unpaired", "OnPeripheralEvent");
    (void)_deviceDisconnectedTask.TrySetException(BleException(BleError::BleUnpaired));
}

void BleCentral::HandleStatusChangedOnBtThread(bool unpaired, const Peripheral& sender) {
    if (unpaired) {
        FailDisconnectedUnpaired();
        return;
    }
    if (sender) {
        Logger::LogPrivate(fmt::format("peripheral {} : {}", sender->DeviceId(),
                                       StatusName(sender->ConnectionStatus())),
                           "OnConnectionStatusChanged");
    }
    if (!_peripheral || !sender) {
        Logger::Log(level_enum::warn, "peripheral already cleared, ignoring",
                    "OnConnectionStatusChanged");
        return;
    }
    if (sender->DeviceId() != _peripheral->DeviceId()) {
        Logger::Log(level_enum::warn, "Wrong peripheral, ignoring", "OnConnectionStatusChanged");
        return;
    }
    const auto status = sender->ConnectionStatus();
    Logger::Log("status=" + StatusName(status), "OnConnectionStatusChanged");
    _connectionStatusChanged.Raise(status);
    if (status == BluetoothConnectionStatus::Connected) {
        (void)_deviceConnectedTask.TrySetResult();
        (void)_refreshServicesTask.TrySetResult();
    } else {
        (void)_deviceDisconnectedTask.TrySetResult();
    }
}

plat::Task<void> BleCentral::OnPeripheralServicesChanged() {
    Logger::LogFunction("OnPeripheralServicesChanged");
    const bool unpaired = co_await _pairingValidator->WasBleUnpaired();
    Logger::Log(fmt::format("WasBleUnpaired: {}", unpaired), "OnPeripheralServicesChanged");
    auto self = shared_from_this();
    auto handle = [self, unpaired]() -> plat::Task<void> {
        if (unpaired) {
            self->FailDisconnectedUnpaired();
        } else {
            Logger::Log("setting refresh task", "OnPeripheralServicesChanged");
            (void)self->_refreshServicesTask.TrySetResult();
        }
        co_return;
    };
    co_await BtThreading::PostAsync(std::move(handle));
}

void BleCentral::Dispose() {
    Logger::LogFunction("Dispose");
    std::exception_ptr failure;
    try {
        _serviceContainer->ServiceInvalidated().Remove(_serviceInvalidatedToken);
        _serviceContainer->DisposeServices();
        if (_peripheral) {
            _peripheral->ConnectionStatusChanged().Remove(_statusToken);
            _peripheral->GattServicesChanged().Remove(_servicesToken);
        }
        if (_session) {
            Logger::Log("Disposing session", "Dispose");
            _session->SetMaintainConnection(false);
            _session->Dispose();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    _peripheral.reset();
    _session.reset();
    if (failure) {
        if (!BtExceptionExtenstions::IsFatalRpcException(failure)) {
            std::rethrow_exception(failure);
        }
        Logger::Log(level_enum::err, "ex=" + ExceptionUtils::ToStringNoStack(failure), "Dispose");
    }
}

}  // namespace Brindlewave::Bluetooth::BleClient
