#include "DadAV/HandsfreeBluetoothDevice.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "DadAV/HandsfreeUtil.h"
#include "DadAV/HfThreading.h"
#include "plat/Exception.h"
#include "plat/Guid.h"
#include "plat/bluetooth/Rfcomm.h"

namespace DadAV {
namespace {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using plat::bluetooth::BluetoothConnectionStatus;

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

const char* StatusName(BluetoothConnectionStatus status) {
    return status == BluetoothConnectionStatus::Connected ? "Connected" : "Disconnected";
}

const char* ErrorName(plat::bluetooth::BluetoothError error) {
    using plat::bluetooth::BluetoothError;
    switch (error) {
        case BluetoothError::Success: return "Success";
        case BluetoothError::RadioNotAvailable: return "RadioNotAvailable";
        case BluetoothError::ResourceInUse: return "ResourceInUse";
        case BluetoothError::DeviceNotConnected: return "DeviceNotConnected";
        case BluetoothError::OtherError: return "OtherError";
        case BluetoothError::DisabledByPolicy: return "DisabledByPolicy";
        case BluetoothError::NotSupported: return "NotSupported";
        case BluetoothError::DisabledByUser: return "DisabledByUser";
        case BluetoothError::ConsentRequired: return "ConsentRequired";
        case BluetoothError::TransportNotSupported: return "TransportNotSupported";
    }
    return "OtherError";
}

// Seconds on the steady clock: only differences of these times mean anything.
std::string TimeText(plat::SteadyTime time) {
    return fmt::format("{0:.3f}s", std::chrono::duration<double>(time.time_since_epoch()).count());
}

constexpr const char* kStatusHandler = "BluetoothDevice_ConnectionStatusChanged";

}  // namespace

struct HandsfreeBluetoothDevice::Private {};

std::shared_ptr<HandsfreeBluetoothDevice> HandsfreeBluetoothDevice::Create(
    std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> btDeviceFactory,
    std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration,
    std::shared_ptr<plat::IClock> clock) {
    if (!platform || !enumeration || !clock) {
        throw plat::ArgumentNullException(!platform      ? "platform"
                                          : !enumeration ? "enumeration"
                                                         : "clock");
    }
    Logger::LogFunction(".ctor");
    auto filter = platform->GetDeviceSelector(plat::phoneline::PhoneLineTransport::Bluetooth);
    return std::make_shared<HandsfreeBluetoothDevice>(Private{}, std::move(btDeviceFactory),
                                                      std::move(filter), std::move(enumeration),
                                                      std::move(clock));
}

HandsfreeBluetoothDevice::HandsfreeBluetoothDevice(
    Private, std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> factory,
    std::string btDeviceFilter, std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration,
    std::shared_ptr<plat::IClock> clock)
    : _btDeviceFilter(std::move(btDeviceFilter)),
      _btDeviceFactory(std::move(factory)),
      _enumeration(std::move(enumeration)),
      _clock(std::move(clock)),
      _mutex(std::string_view("Linkdeck/DadAV/HandsfreeBluetoothDevice")) {}

HandsfreeBluetoothDevice::~HandsfreeBluetoothDevice() {
    if (_btDevice) {
        _btDevice->ConnectionStatusChanged().Remove(_statusToken);
    }
}

plat::Task<bool> HandsfreeBluetoothDevice::Start(std::string deviceId, bool isBtAddress) {
    Logger::LogFunction("Start");
    auto work = [self = shared_from_this(), deviceId = std::move(deviceId), isBtAddress] {
        return self->StartLocked(deviceId, isBtAddress);
    };
    return _mutex.InvokeTaskWithResultLocked(std::move(work), false, "Start");
}

plat::Task<bool> HandsfreeBluetoothDevice::StartLocked(std::string deviceId, bool isBtAddress) {
    const auto self = shared_from_this();
    Logger::Log(fmt::format("Starting phone device, isBtAddress = {0}", BoolText(isBtAddress)),
                "Start");
    Logger::LogPrivate("DeviceId = " + deviceId, "Start");
    if (_btDevice) {
        Logger::Log("Already started", "Start");
        co_return true;
    }
    co_return co_await InitDeviceLockedAsync(std::move(deviceId), isBtAddress);
}

plat::Task<std::shared_ptr<HandsfreeBluetoothDevice::DeviceProxy>>
HandsfreeBluetoothDevice::OpenDevice(std::string deviceId) {
    const auto self = shared_from_this();
    if (!_btDeviceFactory) {
        co_return nullptr;
    }
    try {
        co_return co_await _btDeviceFactory->FromIdAsync(std::move(deviceId));
    } catch (...) {
        // An id the platform cannot open as a Bluetooth device fails like a device it could
        // not find: the start answers false instead of failing its caller.
        Logger::Log(level_enum::err,
                    "ex=" + Brindlewave::Errors::ExceptionUtils::Message(std::current_exception()),
                    "InitDeviceLockedAsync");
    }
    co_return nullptr;
}

void HandsfreeBluetoothDevice::MarkDisconnected() {
    _btDisconnectedTime = _clock->Now();
}

plat::Task<bool> HandsfreeBluetoothDevice::InitDeviceLockedAsync(std::string deviceId,
                                                                 bool isBtAddress) {
    const auto self = shared_from_this();
    Logger::LogPrivate("DeviceId = " + deviceId + ", filter = " + _btDeviceFilter,
                       "InitDeviceLockedAsync");
    const auto transportId = co_await HandsfreeUtil::FindHandsfreeDeviceId(
        _btDeviceFilter, deviceId, isBtAddress, FIND_DEVICE_API_TIMEOUT, _enumeration, _clock);
    if (!transportId) {
        co_return false;
    }
    const auto device = co_await OpenDevice(deviceId);
    if (!device) {
        MarkDisconnected();
        Logger::Log(level_enum::err,
                    "BluetoothDevice.FromIdAsync failed. Cannot get object from device ID found",
                    "InitDeviceLockedAsync");
        co_return false;
    }
    _btDevice = device;
    const std::weak_ptr<HandsfreeBluetoothDevice> weak = self;
    _statusToken = device->ConnectionStatusChanged().Add(
        [weak](const std::shared_ptr<DeviceProxy>& sender) {
            if (const auto owner = weak.lock()) {
                owner->OnConnectionStatusChanged(sender);
            }
        });
    const auto status = co_await device->GetConnectionStatusAsync();
    const bool connected = status == BluetoothConnectionStatus::Connected;
    if (!connected) {
        MarkDisconnected();
    }
    _reconnectBtAutomatically = true;
    HfThreading::T().Post([self, id = *transportId, connected]() -> plat::Task<void> {
        self->_deviceFound.Raise(id, connected);
        return plat::CompletedTask();
    });
    co_return true;
}

void HandsfreeBluetoothDevice::OnConnectionStatusChanged(
    const std::shared_ptr<DeviceProxy>& sender) {
    Logger::LogPrivate("BT device id is " + sender->DeviceId(), kStatusHandler);
    Logger::LogPrivate("BT device name is " + sender->Name(), kStatusHandler);
    HfThreading::T().Post([self = shared_from_this(), sender] { return StageA(self, sender); });
}

plat::Task<void> HandsfreeBluetoothDevice::StageA(std::shared_ptr<HandsfreeBluetoothDevice> self,
                                                  std::shared_ptr<DeviceProxy> sender) {
    // The newest change wins: a settle wait still running ends now, so its lock comes free.
    HandsfreeUtil::DisposeToken(self->_btEventProcessingToken, kStatusHandler);
    auto work = [self, sender] { return self->StageB(sender); };
    return self->_mutex.InvokeTaskLocked(std::move(work), kStatusHandler);
}

plat::Task<void> HandsfreeBluetoothDevice::StageB(std::shared_ptr<DeviceProxy> sender) {
    const auto self = shared_from_this();
    const auto status = co_await sender->GetConnectionStatusAsync();
    Logger::Log(fmt::format("Connection status is {0}", StatusName(status)), kStatusHandler);
    const auto postStageC = [self, sender] {
        HfThreading::T().Post([self, sender] { return StageC(self, sender); });
    };
    if (status == BluetoothConnectionStatus::Disconnected) {
        const auto now = _clock->Now();
        if (_btDisconnectedTime) {
            Logger::Log("Previous disconnection time was " + TimeText(*_btDisconnectedTime),
                        kStatusHandler);
            if (now - *_btDisconnectedTime < std::chrono::seconds(BT_DISCONNECTION_MIN_PERIOD)) {
                Logger::Log("BT disconnection repeatedly. Stop reconnection attempts",
                            kStatusHandler);
                _reconnectBtAutomatically = false;
            }
        }
        _btDisconnectedTime = now;
        postStageC();
        co_return;
    }
    _btEventProcessingToken.emplace();
    const auto token = _btEventProcessingToken->Token();
    Logger::Log(fmt::format("Delaying processing of BT reconnection by {0} second(s)",
                            DELAY_BTEVENTPROC_PERIOD),
                kStatusHandler);
    bool elapsed = true;
    try {
        co_await _clock->Delay(std::chrono::seconds(DELAY_BTEVENTPROC_PERIOD), token);
    } catch (const plat::OperationCanceledException&) {
        elapsed = false;
    }
    if (!elapsed) {
        Logger::Log("Processing BT reconnection cancelled", kStatusHandler);
        co_return;
    }
    Logger::Log("Delay elapsed: processing BT reconnection", kStatusHandler);
    postStageC();
}

plat::Task<void> HandsfreeBluetoothDevice::StageC(std::shared_ptr<HandsfreeBluetoothDevice> self,
                                                  std::shared_ptr<DeviceProxy> sender) {
    if (self->_connectionStatusChanged.HasHandlers()) {
        // The status now, not the one the change carried: a later change may be on its way.
        const auto status = co_await sender->GetConnectionStatusAsync();
        self->_connectionStatusChanged.Raise(status == BluetoothConnectionStatus::Connected);
    }
    if (!self->_reconnectBtAutomatically) {
        self->_reconnectionDisallowed.Raise();
    }
}

void HandsfreeBluetoothDevice::ReconnectBluetoothAsync() {
    plat::Detach(Reconnect(shared_from_this()));
}

plat::Task<void> HandsfreeBluetoothDevice::Reconnect(
    std::shared_ptr<HandsfreeBluetoothDevice> self) {
    constexpr const char* kMember = "ReconnectBluetoothAsync";
    try {
        Logger::LogFunction(kMember);
        const auto device = self->_btDevice;
        if (!device) {
            Logger::Log("BT device is null 1", kMember);
            co_return;
        }
        if (!self->_reconnectBtAutomatically) {
            Logger::Log("Automatic BT reconnection not allowed", kMember);
            co_return;
        }
        Logger::Log("Getting connection status", kMember);
        const auto status = co_await device->GetConnectionStatusAsync();
        Logger::Log(std::string("Connection status is ") + StatusName(status), kMember);
        if (status == BluetoothConnectionStatus::Connected) {
            Logger::Log("Device is connected", kMember);
            co_return;
        }
        if (self->_reconnectingBt) {
            Logger::Log("Already trying to reconnect BT", kMember);
            co_return;
        }
        // Stop may have run while the status was read.
        const auto current = self->_btDevice;
        if (!current) {
            Logger::Log("BT device is null 2", kMember);
            co_return;
        }
        self->_reconnectingBt = true;
        Logger::Log("Trying to access RFComm services", kMember);
        const auto serviceId = plat::bluetooth::RfcommServiceId::FromUuid(
            plat::Guid::Parse(PBAP_SERVICE_CLASS_ID));
        // The query makes the platform open the link; the services found are not used.
        const auto result = co_await current->GetRfcommServicesForIdAsync(
            serviceId, plat::bluetooth::BluetoothCacheMode::Uncached);
        const auto* found = result ? result->Result().get() : nullptr;
        Logger::Log(fmt::format("Result of BluetoothDevice.GetRfcommServicesForIdAsync is {0}",
                                found != nullptr ? ErrorName(found->Error) : "null"),
                    kMember);
        self->_reconnectingBt = false;
        const auto after = self->_btDevice;
        if (!after) {
            Logger::Log("BT device is null 3", kMember);
            co_return;
        }
        const auto again = co_await after->GetConnectionStatusAsync();
        Logger::Log(std::string("Connection status is ") + StatusName(again), kMember);
    } catch (...) {
        Logger::Log(level_enum::err,
                    Brindlewave::Errors::ExceptionUtils::Message(std::current_exception()),
                    kMember);
        self->_reconnectingBt = false;
    }
}

plat::Task<void> HandsfreeBluetoothDevice::Stop() {
    Logger::LogFunction("Stop");
    auto work = [self = shared_from_this()] { self->StopLocked(); };
    return _mutex.InvokeLocked(std::move(work), "Stop");
}

void HandsfreeBluetoothDevice::StopLocked() {
    Logger::Log("Stopping device watcher", "Stop");
    if (_btDevice) {
        _btDevice->ConnectionStatusChanged().Remove(_statusToken);
    }
    _statusToken = {};
    // Changes queued behind this stop are about the device it lets go of.
    _mutex.CancelAll();
    Logger::Log("Disposing Bluetooth device", "Stop");
    if (const auto device = std::exchange(_btDevice, nullptr)) {
        device->Dispose();
    }
    Logger::Log("Disposing token", "Stop");
    HandsfreeUtil::DisposeToken(_btEventProcessingToken, "Stop");
}

}  // namespace DadAV
