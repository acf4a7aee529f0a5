#pragma once

// Follows the phone's phone-line transport device: opens it when the watcher reports it,
// asks for access, registers the app with it and mirrors its connected flag. Access and
// driver problems are reported through Error.
//
// Threads: every member is called on the hands-free thread (HfThreading), under the phone
// side's lock; watcher reports arrive on the enumeration's context and the registration they
// start is posted to the hands-free thread. Error and ConnectedChanged are raised there.
// DeviceId is read from both and guarded.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "DadAV/DeviceWatcherHelper.h"
#include "DadAV/PhoneConnectionState.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/phoneline/PhoneLinePlatform.h"

namespace DadAV {

class HandsfreeTransportDevice final
    : public std::enable_shared_from_this<HandsfreeTransportDevice> {
public:
    [[nodiscard]] static std::shared_ptr<HandsfreeTransportDevice> Create(
        std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform =
            plat::phoneline::Platform(),
        std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration =
            plat::devices::Enumeration());

    [[nodiscard]] plat::Event<PhoneConnectionState>& Error() noexcept { return _error; }
    [[nodiscard]] plat::Event<>& ConnectedChanged() noexcept { return _connectedChanged; }

    [[nodiscard]] std::optional<std::string> DeviceId() const;
    [[nodiscard]] bool Registered() const noexcept { return _registered; }
    [[nodiscard]] bool Connected() const noexcept { return _connected; }

    [[nodiscard]] plat::Task<bool> Start(std::string deviceId);
    // Watches again, so the phone's device is reported afresh; a held device stays held.
    [[nodiscard]] plat::Task<bool> Restart();
    [[nodiscard]] plat::Task<bool> ConnectAsync();
    // With `reset`, forgets the device id too (a later Restart fails).
    [[nodiscard]] plat::Task<void> Stop(bool reset);
    [[nodiscard]] plat::Task<bool> VerifyPermissions();

    struct Private;
    HandsfreeTransportDevice(Private, std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
                             std::shared_ptr<DeviceWatcherHelper> watcher);

private:
    [[nodiscard]] plat::Task<bool> StartDeviceWatcher();
    void OnDeviceChanged(const DeviceChangedEventArgs& args);
    static plat::Task<void> RegistrationSequence(std::shared_ptr<HandsfreeTransportDevice> self,
                                                 DeviceChangedEventArgs args);
    void CleanTransportDevice();
    void SetConnected(bool connected);

    const std::shared_ptr<plat::phoneline::IPhoneLinePlatform> _platform;
    const std::shared_ptr<DeviceWatcherHelper> _deviceWatcher;
    plat::Event<PhoneConnectionState> _error;
    plat::Event<> _connectedChanged;

    mutable std::mutex _idMutex;
    std::optional<std::string> _deviceId;

    // On the hands-free thread.
    std::shared_ptr<plat::phoneline::IPhoneLineTransportDevice> _transportDevice;
    bool _registered = false;
    bool _connected = false;
};

}  // namespace DadAV
