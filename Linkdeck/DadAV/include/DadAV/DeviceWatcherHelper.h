#pragma once

// Watches every Bluetooth phone-line transport device with its connected flag and reports
// each change with a copy of the devices present.
//
// Threads: Start and Stop are called from the hands-free thread; the watcher's events, the
// device list and DeviceChangedEvent live on the device enumeration's context. DeviceList
// may be read from any thread (it copies under a mutex).
//
// Stop waits for a stop already in progress too, so that a Start right after it finds the
// watcher stopped; a Start the watcher refuses is logged and answered false, never thrown.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"
#include "plat/devices/DeviceEnumeration.h"
#include "plat/phoneline/PhoneLinePlatform.h"

namespace DadAV {

struct DeviceChangedEventArgs {
    std::vector<plat::devices::DeviceInformation> DeviceList;
    // Absent for the enumeration-completed and watcher-stopped reports.
    std::optional<std::string> Id;
    std::optional<bool> Connected;
};

class DeviceWatcherHelper final : public std::enable_shared_from_this<DeviceWatcherHelper> {
public:
    using Sender = std::shared_ptr<DeviceWatcherHelper>;

    [[nodiscard]] static std::shared_ptr<DeviceWatcherHelper> Create(
        std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform =
            plat::phoneline::Platform(),
        std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration =
            plat::devices::Enumeration());

    [[nodiscard]] plat::Event<const Sender&, const DeviceChangedEventArgs&>& DeviceChangedEvent() {
        return _deviceChanged;
    }
    [[nodiscard]] std::vector<plat::devices::DeviceInformation> DeviceList() const;
    // Started, EnumerationCompleted or Stopping.
    [[nodiscard]] bool IsRunning() const;
    [[nodiscard]] bool Start();
    [[nodiscard]] plat::Task<void> Stop();

    // Not null, and Started or EnumerationCompleted.
    [[nodiscard]] static bool IsWatcherStarted(
        const std::shared_ptr<plat::devices::IDeviceWatcher>& watcher);

    // The connected flag of a report; absent when missing or not a bool.
    [[nodiscard]] static std::optional<bool> ConnectedOf(
        const plat::devices::DeviceProperties& properties);

    struct Private;
    DeviceWatcherHelper(Private,
                        std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
                        std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration);

private:
    void Subscribe(const std::shared_ptr<plat::devices::IDeviceWatcher>& watcher);
    void OnAdded(const plat::devices::DeviceInformation& device);
    void OnUpdated(const plat::devices::DeviceInformationUpdate& update);
    void OnRemoved(const plat::devices::DeviceInformationUpdate& update);
    void OnEnumerationCompleted();
    void OnStopped();
    void RaiseDeviceChanged(std::optional<std::string> id, std::optional<bool> connected);

    const std::shared_ptr<plat::phoneline::IPhoneLinePlatform> _platform;
    const std::shared_ptr<plat::devices::IDeviceEnumeration> _enumeration;
    plat::Event<const Sender&, const DeviceChangedEventArgs&> _deviceChanged;

    mutable std::mutex _mutex;
    std::shared_ptr<plat::devices::IDeviceWatcher> _deviceWatcher;
    // The last stop's signal; completed once its Stopped was handled.
    std::optional<plat::TaskCompletionSource<void>> _watcherStopped;
    std::optional<std::vector<plat::devices::DeviceInformation>> _deviceList;
};

}  // namespace DadAV
