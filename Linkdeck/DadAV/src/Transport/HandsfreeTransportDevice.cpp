/*
 * Follows one phone by its device id and keeps the app registered with that phone's line
 * transport. Start stores the id and restarts the device watcher; a change event for that id is
 * posted to the Bluetooth threading object, where RegistrationSequence obtains the transport, asks
 * for access, registers the app and updates the connected state. When the device leaves the list,
 * or on Stop, CleanTransportDevice unregisters and drops the transport. The id has its own mutex
 * because the watcher's event handler reads it while callers may set it.
 */
#include "DadAV/HandsfreeTransportDevice.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "DadAV/HfThreading.h"

namespace DadAV {
namespace {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

const char* AccessText(plat::bluetooth::DeviceAccessStatus status) {
    switch (status) {
        case plat::bluetooth::DeviceAccessStatus::Unspecified: return "Unspecified";
        case plat::bluetooth::DeviceAccessStatus::Allowed: return "Allowed";
        case plat::bluetooth::DeviceAccessStatus::DeniedByUser: return "DeniedByUser";
        case plat::bluetooth::DeviceAccessStatus::DeniedBySystem: return "DeniedBySystem";
    }
    return "?";
}

}  // namespace

struct HandsfreeTransportDevice::Private {};

std::shared_ptr<HandsfreeTransportDevice> HandsfreeTransportDevice::Create(
    std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration) {
    // The platform is passed as a copy here because the device below needs it too; moving it
    // already would leave the device with a null pointer.
    auto watcher = DeviceWatcherHelper::Create(platform, std::move(enumeration));
    auto device = std::make_shared<HandsfreeTransportDevice>(Private{}, std::move(platform),
                                                             std::move(watcher));
    // Subscribing has to wait until make_shared has returned, since no weak reference to the
    // object can be taken inside its constructor. The weak capture avoids a cycle, as the device
    // owns the watcher.
    std::weak_ptr<HandsfreeTransportDevice> weak = device;
    (void)device->_deviceWatcher->DeviceChangedEvent().Add(
        [weak](const DeviceWatcherHelper::Sender&, const DeviceChangedEventArgs& args) {
            if (auto self = weak.lock()) {
                self->OnDeviceChanged(args);
            }
        });
    return device;
}

HandsfreeTransportDevice::HandsfreeTransportDevice(
    Private, std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<DeviceWatcherHelper> watcher)
    : _platform(std::move(platform)), _deviceWatcher(std::move(watcher)) {}

std::optional<std::string> HandsfreeTransportDevice::DeviceId() const {
    std::lock_guard lock(_idMutex);
    return _deviceId;
}

// The id is stored before the watcher restarts, so that devices reported by the new enumeration
// are compared with the new id. True means the watcher started, not that the phone is connected.
plat::Task<bool> HandsfreeTransportDevice::Start(std::string deviceId) {
    Logger::LogFunction("Start");
    {
        std::lock_guard lock(_idMutex);
        _deviceId = std::move(deviceId);
    }
    return StartDeviceWatcher();
}

// Reuses the stored id, so it works after Stop(false) but gives false after Stop(true) or before
// the first Start.
plat::Task<bool> HandsfreeTransportDevice::Restart() {
    Logger::LogFunction("Restart");
    if (!DeviceId()) {
        Logger::Log(level_enum::err, "No device id", "Restart");
        return plat::FromResult(false);
    }
    return StartDeviceWatcher();
}

plat::Task<bool> HandsfreeTransportDevice::StartDeviceWatcher() {
    const auto self = shared_from_this();
    // Waiting for a full stop empties the device list, so the fresh enumeration reports the phone
    // as added again and sets off the registration once more.
    co_await _deviceWatcher->Stop();
    if (!_deviceWatcher->Start()) {
        Logger::Log(level_enum::err, "Failed to start device watcher", "StartDeviceWatcher");
        co_return false;
    }
    co_return true;
}

// Opens no connection itself: it only tells whether a transport device is currently held.
plat::Task<bool> HandsfreeTransportDevice::ConnectAsync() {
    if (_transportDevice) {
        return plat::FromResult(true);
    }
    Logger::Log(level_enum::err, "No transport device", "ConnectAsync");
    return plat::FromResult(false);
}

// With reset false the id is kept for a later Restart. The Stopped event raised along the way
// carries no id, so OnDeviceChanged ignores it and the cleanup is done explicitly here.
plat::Task<void> HandsfreeTransportDevice::Stop(bool reset) {
    Logger::LogFunction("Stop");
    const auto self = shared_from_this();
    co_await _deviceWatcher->Stop();
    CleanTransportDevice();
    if (reset) {
        std::lock_guard lock(_idMutex);
        _deviceId.reset();
    }
}

// A missing transport gives a plain false; a refusal by the user or the system also raises
// LINE_ACCESS_DENIED to error listeners.
plat::Task<bool> HandsfreeTransportDevice::VerifyPermissions() {
    const auto self = shared_from_this();
    // Holds the transport while access is being asked, since Stop can reset the member during the
    // await.
    const auto device = _transportDevice;
    if (!device) {
        co_return false;
    }
    const auto status = co_await device->RequestAccessAsync();
    Logger::Log(fmt::format("PhoneLineTransportDevice.RequestAccessAsync returned {0}",
                            AccessText(status)),
                "VerifyPermissions");
    if (status == plat::bluetooth::DeviceAccessStatus::Allowed) {
        co_return true;
    }
    Logger::Log(level_enum::err,
                fmt::format("PhoneLineTransportDevice.RequestAccessAsync failed. status = {0}.",
                            AccessText(status)) +
                    "Unable to access phone line transport device",
                "VerifyPermissions");
    _error.Raise(PhoneConnectionState::LINE_ACCESS_DENIED);
    co_return false;
}

void HandsfreeTransportDevice::OnDeviceChanged(const DeviceChangedEventArgs& args) {
    const auto deviceId = DeviceId();
    Logger::LogPrivate(fmt::format("device {0} connected = {1}, phoneDeviceId = {2}",
                                   args.Id.value_or(""),
                                   args.Connected ? BoolText(*args.Connected) : "",
                                   deviceId.value_or("")),
                       "DeviceWatcher_DeviceChangedEvent");
    // Drops events about the whole list, which have no id, and those of other devices. Without a
    // stored id the comparison also fails: "A" never equals an empty optional.
    if (!args.Id || args.Id != deviceId) {
        return;
    }
    auto self = shared_from_this();
    // The arguments are captured by copy because the reference is only good during the event,
    // while the posted work runs later.
    HfThreading::T().Post([self, args] { return RegistrationSequence(self, args); });
}

// Takes its arguments by value so that they live in the coroutine's own frame; the lambda that
// started it, and its captures, may be gone after the first await. Exceptions are logged and go no
// further.
plat::Task<void> HandsfreeTransportDevice::RegistrationSequence(
    std::shared_ptr<HandsfreeTransportDevice> self, DeviceChangedEventArgs args) {
    constexpr const char* member = "RegistrationSequence";
    try {
        // Read again because Stop(true) may have cleared the id between posting and running.
        const auto deviceId = self->DeviceId();
        if (!deviceId) {
            Logger::Log("Not started", member);
            co_return;
        }
        // Looks in the snapshot taken when the event was raised. A removal event carries the
        // phone's id but a list without it, so it ends in the cleanup branch and the state becomes
        // disconnected.
        const bool listed = std::any_of(
            args.DeviceList.begin(), args.DeviceList.end(),
            [&deviceId](const auto& device) { return device.Id() == *deviceId; });
        if (!listed) {
            Logger::LogPrivate("Device " + *deviceId + " does not exist in list", member);
            self->CleanTransportDevice();
            co_return;
        }
        if (!self->_transportDevice) {
            Logger::Log("Getting PhoneLineTransportDevice", member);
            self->_transportDevice = self->_platform->TransportDeviceFromId(*deviceId);
            if (!self->_transportDevice) {
                Logger::Log(level_enum::err,
                            "PhoneLineTransportDevice.FromId failed. Unable to initialize phone "
                            "line transport device",
                            member);
                // No transport object for a listed device is reported to listeners as BWV_DRIVERS,
                // and the sequence ends without a registration.
                self->_error.Raise(PhoneConnectionState::BWV_DRIVERS);
                co_return;
            }
            const bool allowed = co_await self->VerifyPermissions();
            if (!allowed) {
                co_return;
            }
        }
        // Stop may have cleaned up while access was asked.
        const auto device = self->_transportDevice;
        if (!device) {
            Logger::Log("Device was nullified", member);
            co_return;
        }
        // Later events for the same phone find the app registered and go straight to the connected
        // state.
        if (!device->IsRegistered()) {
            Logger::Log("Registering app with PhoneLineTransportDevice", member);
            device->RegisterApp();
            Logger::Log("Registered app with PhoneLineTransportDevice", member);
            // Read back from the device, so the flag reflects the actual state rather than the
            // mere fact that RegisterApp returned.
            self->_registered = device->IsRegistered();
            Logger::Log(fmt::format("PhoneLineTransportDevice.IsRegistered() returned {0}",
                                    BoolText(self->_registered)),
                        member);
        }
        // An event that carries no connected value counts as not connected.
        const bool connected = args.Connected.value_or(false);
        Logger::Log(fmt::format("Connected = {0}", BoolText(connected)), member);
        self->SetConnected(connected);
    } catch (...) {
        Logger::Log(level_enum::err,
                    fmt::format("Exception in registration sequence: {0}",
                                Brindlewave::Errors::ExceptionUtils::Message(
                                    std::current_exception())),
                    member);
    }
}

// Does nothing without a transport, so repeated calls are harmless. Unregistering comes before the
// reset because it needs the device object.
void HandsfreeTransportDevice::CleanTransportDevice() {
    if (!_transportDevice) {
        return;
    }
    if (_transportDevice->IsRegistered()) {
        Logger::Log("Unregistering", "CleanTransportDevice");
        // A failed unregistration is only logged, so the transport is still dropped and the state
        // still returns to disconnected.
        try {
            _transportDevice->UnregisterApp();
        } catch (...) {
            Logger::Log(level_enum::err,
                        fmt::format("UnregisterApp threw an exception again: {0}",
                                    Brindlewave::Errors::ExceptionUtils::Message(
                                        std::current_exception())),
                        "CleanTransportDevice");
        }
    }
    Logger::Log("Resetting", "CleanTransportDevice");
    _transportDevice.reset();
    _registered = false;
    SetConnected(false);
}

// Listeners hear only real changes: true after true raises nothing, true after false raises once.
// The value is stored before the raise, so a handler that reads it sees the new state.
void HandsfreeTransportDevice::SetConnected(bool connected) {
    if (_connected == connected) {
        return;
    }
    _connected = connected;
    _connectedChanged.Raise();
}

}  // namespace DadAV
