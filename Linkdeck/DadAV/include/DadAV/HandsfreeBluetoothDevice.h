#pragma once

// The Bluetooth half of the hands-free device: finds the phone's phone-line transport device,
// opens the phone's Bluetooth device and watches its link. A connection is reported after a
// short settle time, so a flapping link is reported once; a disconnection at once. A link
// that keeps dropping (twice within five seconds) gives up automatic reconnection.
//
// Threads: Start, Stop and ReconnectBluetoothAsync are called on the hands-free thread; the
// proxy's status events arrive on any thread and are moved there before they touch anything.
// The events are raised on the hands-free thread. Start, Stop and status processing are
// serialized by one async lock.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "Common/Tasks/AsyncLock.h"
#include "plat/Cancellation.h"
#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/devices/DeviceEnumeration.h"
#include "plat/phoneline/PhoneLinePlatform.h"

namespace DadAV {

class HandsfreeBluetoothDevice final
    : public std::enable_shared_from_this<HandsfreeBluetoothDevice> {
public:
    using DeviceProxy = Brindlewave::Bluetooth::Proxies::IBluetoothDeviceProxy;

    // Settle time before a connected status is processed, seconds.
    static constexpr int DELAY_BTEVENTPROC_PERIOD = 2;
    // A disconnection sooner than this many seconds after the previous one stops automatic
    // reconnection.
    static constexpr int BT_DISCONNECTION_MIN_PERIOD = 5;
    // Limit of each device lookup while finding the transport device.
    static constexpr std::chrono::milliseconds FIND_DEVICE_API_TIMEOUT{10000};
    // The phonebook-access client service: querying it uncached makes the platform bring the
    // link up.
    static constexpr const char* PBAP_SERVICE_CLASS_ID = "0000112e-0000-1000-8000-00805f9b34fb";

    // A null factory makes every open fail like a device that cannot be opened.
    [[nodiscard]] static std::shared_ptr<HandsfreeBluetoothDevice> Create(
        std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> btDeviceFactory,
        std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform =
            plat::phoneline::Platform(),
        std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration =
            plat::devices::Enumeration(),
        std::shared_ptr<plat::IClock> clock = plat::DefaultClock());
    ~HandsfreeBluetoothDevice();

    // `deviceId` is the phone's Bluetooth device id when `isBtAddress` (the normal case), or
    // the transport device id itself. False when no transport device matches, a lookup timed
    // out or the Bluetooth device cannot be opened.
    [[nodiscard]] plat::Task<bool> Start(std::string deviceId, bool isBtAddress);
    [[nodiscard]] plat::Task<void> Stop();
    // Fire and forget: asks the platform to bring the link back up.
    void ReconnectBluetoothAsync();

    [[nodiscard]] plat::Event<bool>& ConnectionStatusChanged() noexcept {
        return _connectionStatusChanged;
    }
    // (transport device id, connected).
    [[nodiscard]] plat::Event<const std::string&, bool>& DeviceFound() noexcept {
        return _deviceFound;
    }
    [[nodiscard]] plat::Event<>& ReconnectionDisallowed() noexcept {
        return _reconnectionDisallowed;
    }

    struct Private;
    HandsfreeBluetoothDevice(Private,
                             std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> factory,
                             std::string btDeviceFilter,
                             std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration,
                             std::shared_ptr<plat::IClock> clock);

private:
    [[nodiscard]] plat::Task<bool> StartLocked(std::string deviceId, bool isBtAddress);
    [[nodiscard]] plat::Task<bool> InitDeviceLockedAsync(std::string deviceId, bool isBtAddress);
    [[nodiscard]] plat::Task<std::shared_ptr<DeviceProxy>> OpenDevice(std::string deviceId);
    void OnConnectionStatusChanged(const std::shared_ptr<DeviceProxy>& sender);
    static plat::Task<void> StageA(std::shared_ptr<HandsfreeBluetoothDevice> self,
                                   std::shared_ptr<DeviceProxy> sender);
    [[nodiscard]] plat::Task<void> StageB(std::shared_ptr<DeviceProxy> sender);
    static plat::Task<void> StageC(std::shared_ptr<HandsfreeBluetoothDevice> self,
                                   std::shared_ptr<DeviceProxy> sender);
    static plat::Task<void> Reconnect(std::shared_ptr<HandsfreeBluetoothDevice> self);
    void StopLocked();
    void MarkDisconnected();

    const std::string _btDeviceFilter;
    const std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> _btDeviceFactory;
    const std::shared_ptr<plat::devices::IDeviceEnumeration> _enumeration;
    const std::shared_ptr<plat::IClock> _clock;
    Brindlewave::Tasks::AsyncLock _mutex;

    // On the hands-free thread.
    std::shared_ptr<DeviceProxy> _btDevice;
    plat::EventToken _statusToken{};
    std::optional<plat::SteadyTime> _btDisconnectedTime;
    bool _reconnectingBt = false;
    bool _reconnectBtAutomatically = false;
    std::optional<plat::CancellationTokenSource> _btEventProcessingToken;

    plat::Event<bool> _connectionStatusChanged;
    plat::Event<const std::string&, bool> _deviceFound;
    plat::Event<> _reconnectionDisallowed;
};

}  // namespace DadAV
