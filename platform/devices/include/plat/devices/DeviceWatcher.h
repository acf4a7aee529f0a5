#pragma once

// A live view of the devices that match a selector: first every match as `Added`, then
// `EnumerationCompleted`, then changes as they happen, until `Stop`.

#include <cstdint>

#include "plat/Event.h"
#include "plat/devices/DeviceInformation.h"

namespace plat::devices {

// The platform's values.
enum class DeviceWatcherStatus : std::int32_t {
    Created = 0,
    Started = 1,
    EnumerationCompleted = 2,
    Stopping = 3,
    Stopped = 4,
    Aborted = 5,
};

class IDeviceWatcher {
public:
    IDeviceWatcher() = default;
    IDeviceWatcher(const IDeviceWatcher&) = delete;
    IDeviceWatcher& operator=(const IDeviceWatcher&) = delete;
    virtual ~IDeviceWatcher() = default;

    [[nodiscard]] virtual DeviceWatcherStatus Status() const = 0;
    // Throws plat::InvalidOperationException unless the status is Created, Stopped or Aborted.
    virtual void Start() = 0;
    // Moves a Started or EnumerationCompleted watcher to Stopping; `Stopped` follows later,
    // never inside this call. In any other status it does nothing.
    virtual void Stop() = 0;

    // Every event is raised on the enumeration's own context, one at a time, in order.
    [[nodiscard]] virtual Event<const DeviceInformation&>& Added() = 0;
    [[nodiscard]] virtual Event<const DeviceInformationUpdate&>& Updated() = 0;
    [[nodiscard]] virtual Event<const DeviceInformationUpdate&>& Removed() = 0;
    [[nodiscard]] virtual Event<>& EnumerationCompleted() = 0;
    // After a stop, and also when the watcher was aborted (status Aborted).
    [[nodiscard]] virtual Event<>& Stopped() = 0;
};

}  // namespace plat::devices
