#include "BleClient/Gatt/GenericGattService.h"

#include <fmt/format.h>

#include <exception>

#include "BleClient/BleTypes.h"
#include "BleClient/Gatt/GattUtils.h"
#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "DispatcherCalls.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

using Errors::ExceptionUtils;
using plat::bluetooth::Bytes;
using plat::bluetooth::GattCommunicationStatus;
using Tasks::TaskCancellationExtensions;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

std::optional<plat::Guid> ParseOptional(const std::string& uuid) {
    if (uuid.empty()) {
        return std::nullopt;
    }
    return plat::Guid::Parse(uuid);
}

std::string Text(const std::optional<plat::Guid>& uuid) {
    return uuid ? uuid->ToString() : "";
}

}  // namespace

GenericGattService::GenericGattService(
    std::shared_ptr<IGattServiceContainer> serviceContainer, const std::string& serviceUuid,
    const std::string& characIndicateUuid, const std::string& characWriteUuid,
    const std::string& characReadUuid,
    std::shared_ptr<Brindlewave::Threading::IDispatcher> dispatcher)
    : GattServiceBase("GenericGattService", std::move(serviceContainer),
                      plat::Guid::Parse(serviceUuid), false, dispatcher),
      _characReadUuid(ParseOptional(characReadUuid)),
      _characWriteUuid(ParseOptional(characWriteUuid)),
      _characIndicateUuid(ParseOptional(characIndicateUuid)) {
    Logger::Log(fmt::format("service={}, indicate={}, write={}, read={} dispatcher={}", serviceUuid,
                            Text(_characIndicateUuid), Text(_characWriteUuid),
                            Text(_characReadUuid), dispatcher ? "given" : ""),
                ".ctor");
}

std::shared_ptr<GenericGattService> GenericGattService::Create(plat::ioc::Resolver& resolver) {
    return Construct<GenericGattService>(
        resolver.Component<IGattServiceContainer>("serviceContainer"),
        resolver.Value<std::string>("serviceUuid"),
        resolver.ValueOr<std::string>("characIndicateUuid", ""),
        resolver.ValueOr<std::string>("characWriteUuid", ""),
        resolver.ValueOr<std::string>("characReadUuid", ""),
        resolver.ValueOr<std::shared_ptr<Brindlewave::Threading::IDispatcher>>("dispatcher",
                                                                               nullptr));
}

void GenericGattService::Dispose() {
    Logger::LogFunction("Dispose");
    GattServiceBase::Dispose();
}

std::shared_ptr<GenericGattService> GenericGattService::Self() {
    return std::static_pointer_cast<GenericGattService>(shared_from_this());
}

GenericGattService::CharacteristicPtr GenericGattService::Find(
    const Characteristics& chars, const std::optional<plat::Guid>& uuid) {
    return uuid ? GattUtils::FindSingle(chars, *uuid) : nullptr;
}

GenericGattService::CharacteristicPtr GenericGattService::Characteristic(
    const CharacteristicPtr& slot) const {
    std::lock_guard lock(_characMutex);
    return slot;
}

plat::Task<void> GenericGattService::InitCharacteristics(
    const Characteristics& chars, plat::CancellationToken cancellationToken) {
    Logger::LogFunction("InitCharacteristics");
    const auto indicate = Find(chars, _characIndicateUuid);
    const auto write = Find(chars, _characWriteUuid);
    const auto read = Find(chars, _characReadUuid);
    if (indicate) {
        {
            std::lock_guard lock(_characMutex);
            _characIndicate = indicate;
        }
        std::weak_ptr<GenericGattService> weak = Self();
        _valueChangedToken = indicate->ValueChanged().Add(
            [weak](const plat::bluetooth::GattValueChangedEventArgs& args) {
                if (const auto self = weak.lock()) {
                    self->OnValueChanged(args);
                }
            });
        const auto status =
            co_await indicate->WriteClientCharacteristicConfigurationDescriptorAsync(
                plat::bluetooth::GattClientCharacteristicConfigurationDescriptorValue::Indicate);
        if (status != GattCommunicationStatus::Success) {
            Logger::Log(level_enum::err,
                        fmt::format("Failed subscribing to notify {}", static_cast<int>(status)),
                        "InitCharacteristics");
            throw BleException(BleError::FailedToInitCharacteristics);
        }
        Logger::Log("subscribed to indicate", "InitCharacteristics");
        auto self = Self();
        auto raise = [self]() -> plat::Task<void> {
            self->_registeredEvents.Raise();
            co_return;
        };
        co_await detail::RunOn(*Dispatcher(), std::move(raise));
    }
    if (_characWriteUuid) {
        Logger::Log(fmt::format("write charac valid={}", write != nullptr), "InitCharacteristics");
    }
    if (_characReadUuid) {
        Logger::Log(fmt::format("read charac valid={}", read != nullptr), "InitCharacteristics");
    }
    {
        std::lock_guard lock(_characMutex);
        _characWrite = write;
        _characRead = read;
    }
    if (!indicate && !write && !read) {
        Logger::Log(level_enum::err, "No characteristics found", "InitCharacteristics");
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    cancellationToken.ThrowIfCancellationRequested();
    HandleServiceReady();
}

void GenericGattService::CleanupCharacteristics() {
    Logger::LogFunction("CleanupCharacteristics");
    _lock.CancelAll();
    CharacteristicPtr indicate;
    {
        std::lock_guard lock(_characMutex);
        indicate = std::move(_characIndicate);
        _characIndicate.reset();
        _characWrite.reset();
        _characRead.reset();
    }
    if (indicate) {
        indicate->ValueChanged().Remove(_valueChangedToken);
        std::weak_ptr<GenericGattService> weak = Self();
        detail::Queue(*Dispatcher(), [weak] {
            if (const auto self = weak.lock()) {
                self->_unregisteredEvents.Raise();
            }
        });
    }
}

plat::Task<void> GenericGattService::WriteData(Bytes data) {
    auto self = Self();
    auto work = [self, data = std::move(data)]() {
        return self->WriteLocked(data);
    };
    co_await _lock.InvokeTaskLocked(std::move(work), "WriteData");
}

plat::Task<void> GenericGattService::WriteLocked(Bytes data) {
    if (data.size() > MAX_WRITE_BYTES) {
        throw BleException(BleError::DataTooLarge);
    }
    const auto write = Characteristic(_characWrite);
    if (!write) {
        Logger::Log(level_enum::err, "invalid characteristic", "WriteData");
        throw BleException(BleError::NotInitialized);
    }
    GattCommunicationStatus status = GattCommunicationStatus::Success;
    std::exception_ptr failure;
    try {
        status = co_await write->WriteValueAsync(std::move(data));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!BtExceptionExtenstions::IsKnownBluetoothException(failure)) {
            std::rethrow_exception(failure);
        }
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(failure), "WriteData");
        HandleServiceCommunicationError();
        throw BleException(BleError::ErrorWritingData);
    }
    Logger::Log(fmt::format("status={}", static_cast<int>(status)), "WriteData");
    if (status != GattCommunicationStatus::Success) {
        throw BleException(BleError::ErrorWritingData);
    }
}

plat::Task<std::optional<Bytes>> GenericGattService::ReadData() {
    auto self = Self();
    auto work = [self]() {
        return self->ReadLocked();
    };
    co_return co_await _lock.InvokeTaskWithResultLocked(std::move(work), std::optional<Bytes>{},
                                                        "ReadData");
}

plat::Task<std::optional<Bytes>> GenericGattService::ReadLocked() {
    Logger::LogFunction("ReadData");
    const auto read = Characteristic(_characRead);
    if (!read) {
        Logger::Log(level_enum::err, "invalid characteristic", "ReadData");
        throw BleException(BleError::NotInitialized);
    }
    plat::bluetooth::GattReadResult result;
    std::exception_ptr failure;
    try {
        result = co_await TaskCancellationExtensions::TimeoutAfter(
            detail::OnCallerContext(
                read->ReadValueAsync(plat::bluetooth::BluetoothCacheMode::Uncached)),
            std::chrono::duration_cast<plat::Duration>(CHARAC_READ_TIMEOUT));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        bool timedOut = false;
        try {
            std::rethrow_exception(failure);
        } catch (const plat::TimeoutException&) {
            timedOut = true;
        } catch (...) {
        }
        if (!timedOut && !BtExceptionExtenstions::IsKnownBluetoothException(failure)) {
            std::rethrow_exception(failure);
        }
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(failure), "ReadData");
        HandleServiceCommunicationError();
        throw BleException(BleError::ErrorReadingData);
    }
    if (result.Status != GattCommunicationStatus::Success) {
        Logger::Log(level_enum::err,
                    fmt::format("failed status={}", static_cast<int>(result.Status)), "ReadData");
        throw BleException(BleError::ErrorReadingData);
    }
    co_return result.Value;
}

void GenericGattService::OnValueChanged(const plat::bluetooth::GattValueChangedEventArgs& args) {
    std::weak_ptr<GenericGattService> weak = Self();
    Bytes value = args.CharacteristicValue;
    detail::Queue(*Dispatcher(), [weak, value] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        auto handle = [self, value] {
            self->HandleValueChangedLocked(value);
        };
        Threading::BtThreading::ObserveFireAndForget(
            self->_lock.InvokeLocked(std::move(handle), "OnValueChanged"));
    });
}

void GenericGattService::HandleValueChangedLocked(const Bytes& value) {
    Logger::Log(fmt::format("value length={}", value.size()), "HandleValueChangedLocked");
    if (value.empty()) {
        return;
    }
    std::weak_ptr<GenericGattService> weak = Self();
    detail::Queue(*Dispatcher(), [weak, value] {
        if (const auto self = weak.lock()) {
            self->_receivedData.Raise(value);
        }
    });
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
