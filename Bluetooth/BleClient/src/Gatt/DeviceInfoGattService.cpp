/*
 * Reads the model name of a connected device and announces it to subscribers. The base class finds
 * the service and calls InitCharacteristics, which picks out the model characteristic, reads it,
 * raises the model and then reports the service ready. A missing characteristic or unusable model
 * fails the initialisation with the error that lets the base class move from cached to uncached
 * mode.
 */
#include "BleClient/Gatt/DeviceInfoGattService.h"

#include <fmt/format.h>

#include <exception>

#include "BleClient/BleTypes.h"
#include "BleClient/Gatt/GattUtils.h"
#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

using Errors::ExceptionUtils;
using plat::bluetooth::GattCommunicationStatus;
using UiCommon::level_enum;
using UiCommon::Logger;

const plat::Guid DeviceInfoGattService::DEVICE_INFO_SERVICE_UUID =
    plat::Guid::Parse("0000180A-0000-1000-8000-00805F9B34FB");
const plat::Guid DeviceInfoGattService::MODEL_NUMBER_CHARACTERISTIC_UUID =
    plat::Guid::Parse("00002A24-0000-1000-8000-00805F9B34FB");

// The final false means that the base class does not demand a paired device before initialising.
DeviceInfoGattService::DeviceInfoGattService(
    std::shared_ptr<IGattServiceContainer> serviceContainer)
    : GattServiceBase("DeviceInfoGattService", std::move(serviceContainer),
                      DEVICE_INFO_SERVICE_UUID, false) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<DeviceInfoGattService> DeviceInfoGattService::Create(
    plat::ioc::Resolver& resolver) {
    return Construct<DeviceInfoGattService>(
        resolver.Component<IGattServiceContainer>("serviceContainer"));
}

// Runs from the base class's Attempt. FailedToInitCharacteristics is the BleException that
// InitializeLocked answers with an uncached attempt after a cached one, so throwing another error
// here would end the initialisation at once.
plat::Task<void> DeviceInfoGattService::InitCharacteristics(const Characteristics& chars,
                                                            plat::CancellationToken) {
    Logger::LogFunction("InitCharacteristics");
    for (const auto& characteristic : chars) {
        // Null entries are skipped, and the first match wins.
        if (characteristic && characteristic->Uuid() == MODEL_NUMBER_CHARACTERISTIC_UUID) {
            _characModelNumber = characteristic;
            break;
        }
    }
    if (!_characModelNumber) {
        Logger::Log("Invalid control characteristic", "InitCharacteristics");
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    const auto model = co_await GetDeviceModel();
    // An empty model is no more use to anyone than a missing one.
    if (!model || model->empty()) {
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    // The model goes out before readiness, so a subscriber reacting to the connection state has
    // already been sent it.
    _deviceModelChanged.Raise(*model);
    HandleServiceReady();
}

// Returns nullopt for a missing characteristic, a known Bluetooth failure or an unsuccessful
// status, and rethrows other exceptions. An empty string can still come back, which is why the
// caller tests for it separately.
plat::Task<std::optional<std::string>> DeviceInfoGattService::GetDeviceModel() {
    Logger::LogFunction("GetDeviceModel");
    // A local reference keeps the characteristic alive across the await, even if
    // CleanupCharacteristics resets the member in the meantime.
    const auto characteristic = _characModelNumber;
    if (!characteristic) {
        Logger::Log(level_enum::warn, "characteristic is null", "GetDeviceModel");
        co_return std::nullopt;
    }
    plat::bluetooth::GattReadResult result;
    std::exception_ptr failure;
    try {
        result =
            co_await characteristic->ReadValueAsync(plat::bluetooth::BluetoothCacheMode::Cached);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Known Bluetooth exceptions count as an ordinary failed read. Anything else is passed on
        // so that it is not mistaken for a device without a model.
        if (!BtExceptionExtenstions::IsKnownBluetoothException(failure)) {
            std::rethrow_exception(failure);
        }
        Logger::Log(level_enum::warn,
                    "Get device info failed: " + ExceptionUtils::ToStringNoStack(failure),
                    "GetDeviceModel");
        co_return std::nullopt;
    }
    if (result.Status != GattCommunicationStatus::Success) {
        Logger::Log(level_enum::err,
                    fmt::format("failed status={}", static_cast<int>(result.Status)),
                    "GetDeviceModel");
        co_return std::nullopt;
    }
    auto model = GattUtils::GetStringFromBuffer(result.Value);
    Logger::Log("model=" + model, "GetDeviceModel");
    co_return model;
}

// Clearing the member matters for the next initialisation: a leftover characteristic would pass
// the null check in InitCharacteristics even if the new list had no match.
void DeviceInfoGattService::CleanupCharacteristics() {
    Logger::LogFunction("CleanupCharacteristics");
    _characModelNumber.reset();
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
