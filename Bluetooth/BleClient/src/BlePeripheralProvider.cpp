#include "BleClient/BlePeripheralProvider.h"

#include <fmt/format.h>

#include <exception>

#include "BleClient/BleTypes.h"
#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "BluetoothUtils/Factories/AbandonedOperations.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "BluetoothUtils/Utils/BleScanner.h"
#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/AsyncLock.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "DispatcherCalls.h"
#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::BleClient {

using Errors::ExceptionUtils;
using Proxies::IBluetoothLEDeviceProxy;
using UiCommon::level_enum;
using UiCommon::Logger;

// One scan's decision, shared by the advertisements it hears: they are handled one at a time
// under the lock, and the first that opens its device (or fails to) decides the result.
struct BlePeripheralProvider::Search {
    explicit Search(std::shared_ptr<IBleDeviceFactory> devices) : factory(std::move(devices)) {}

    plat::TaskCompletionSource<std::shared_ptr<IBluetoothLEDeviceProxy>> result;
    Tasks::AsyncLock lock{"Bluetooth/BleClient/BlePeripheralProvider"};
    const std::shared_ptr<IBleDeviceFactory> factory;
};

namespace {

plat::Task<void> HandleFoundDevice(std::shared_ptr<BlePeripheralProvider::Search> search,
                                   std::uint64_t address) {
    const auto grant = co_await search->lock.LockAsync("OnDeviceFound");
    if (search->result.GetTask().IsCompleted()) {
        Logger::Log("task already done", "OnDeviceFound");
        grant->Dispose();
        co_return;
    }
    Logger::Log("Processing new device " + BluetoothUtils::ConvertBtAddressToHexString(address),
                "OnDeviceFound");
    const auto opening = search->factory->FromBluetoothAddressAsync(address);
    std::exception_ptr failure;
    try {
        const auto device = co_await Tasks::TaskCancellationExtensions::TimeoutAfter(
            detail::OnCallerContext(opening), std::chrono::duration_cast<plat::Duration>(
                                                  BlePeripheralProvider::OPEN_BY_ADDRESS_TIMEOUT));
        Logger::Log(fmt::format("Done awaiting, device is valid={}", device != nullptr),
                    "OnDeviceFound");
        if (device) {
            if (!search->result.TrySetResult(device)) {
                device->Dispose();  // the search ended while the device opened
            }
        } else {
            (void)search->result.TrySetException(BleException(BleError::FailedToGetDevice));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    grant->Dispose();
    if (!failure) {
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const plat::OperationCanceledException&) {
        Logger::Log(level_enum::warn, "Device task cancelled", "OnDeviceFound");
    } catch (const plat::TimeoutException&) {
        Logger::Log(level_enum::err, "timeout awaiting device", "OnDeviceFound");
        // The open may still succeed; nobody would dispose what it yields.
        AbandonedOperations::DisposeLate(opening);
    } catch (...) {
        if (!BtExceptionExtenstions::IsNonFatalBluetoothException(failure)) {
            throw;
        }
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(failure), "OnDeviceFound");
    }
}

}  // namespace

BlePeripheralProvider::BlePeripheralProvider(std::shared_ptr<IBleDeviceProvider> bleDeviceProvider,
                                             std::shared_ptr<IBleDeviceFactory> bleDeviceFactory,
                                             std::shared_ptr<Factory::IClassFactory> classFactory)
    : _bleDeviceProvider(std::move(bleDeviceProvider)),
      _bleDeviceFactory(std::move(bleDeviceFactory)),
      _classFactory(std::move(classFactory)) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<BlePeripheralProvider> BlePeripheralProvider::Create(
    plat::ioc::Resolver& resolver) {
    return std::make_shared<BlePeripheralProvider>(
        resolver.Component<IBleDeviceProvider>("bleDeviceProvider"),
        resolver.Component<IBleDeviceFactory>("bleDeviceFactory"),
        resolver.Component<Factory::IClassFactory>("classFactory"));
}

plat::Task<std::shared_ptr<IBluetoothLEDeviceProxy>> BlePeripheralProvider::GetExistingPeripheral(
    BleDeviceInfo deviceInfo, plat::CancellationToken token) {
    auto device = co_await _bleDeviceProvider->GetDeviceWithQuery(
        plat::bluetooth::Selectors::LowEnergyFromPairingState(true), deviceInfo);
    if (token.IsCancellationRequested()) {
        Logger::Log("Cancelled", "GetExistingPeripheral");
        if (device) {
            device->Dispose();
        }
        throw plat::TaskCanceledException();
    }
    if (device) {
        co_return device;
    }
    Logger::Log("device is not paired, checking if it's already connected",
                "GetExistingPeripheral");
    co_return co_await _bleDeviceProvider->GetDeviceWithQuery(
        plat::bluetooth::Selectors::LowEnergyFromConnectionStatus(
            plat::bluetooth::BluetoothConnectionStatus::Connected),
        deviceInfo);
}

plat::Task<std::shared_ptr<IBluetoothLEDeviceProxy>> BlePeripheralProvider::FindNewPeripheral(
    BleDeviceInfo deviceInfo, plat::CancellationToken token) {
    Logger::LogFunction("FindNewPeripheral");
    if (!deviceInfo.Name()) {
        Logger::Log(level_enum::err, "invalid name", "FindNewPeripheral");
        co_return nullptr;
    }
    auto search = std::make_shared<Search>(_bleDeviceFactory);
    auto registration = token.Register([search] {
        Logger::Log("token cancelled, aborting search", "FindNewPeripheral");
        (void)search->result.TrySetCanceled();
    });
    const auto scanner = _classFactory->Resolve<IBleScanner>();
    const auto found = scanner->DeviceFound().Add(
        [search](std::uint64_t address, const plat::bluetooth::BluetoothLEAdvertisement&) {
            Threading::BtThreading::ObserveFireAndForget(HandleFoundDevice(search, address));
        });
    std::shared_ptr<IBluetoothLEDeviceProxy> device;
    std::exception_ptr failure;
    try {
        scanner->SearchDevice(deviceInfo.Name());
        device = co_await search->result.GetTask();
    } catch (...) {
        failure = std::current_exception();
    }
    scanner->DeviceFound().Remove(found);
    _classFactory->Release(scanner);
    registration.Dispose();
    if (failure) {
        if (!BtExceptionExtenstions::IsNonFatalBluetoothException(failure)) {
            std::rethrow_exception(failure);
        }
        Logger::Log(level_enum::err,
                    "Failed searching device" + ExceptionUtils::ToStringNoStack(failure),
                    "FindNewPeripheral");
        co_return nullptr;
    }
    co_return device;
}

}  // namespace Brindlewave::Bluetooth::BleClient
