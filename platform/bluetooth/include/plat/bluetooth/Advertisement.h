#pragma once

// The LE advertisement watcher: reports the advertisements the radio hears that pass its filter.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/Guid.h"
#include "plat/bluetooth/BluetoothTypes.h"

namespace plat::bluetooth {

enum class BluetoothLEScanningMode : std::int32_t { Passive = 0, Active = 1, None = 2 };

enum class BluetoothLEAdvertisementWatcherStatus : std::int32_t {
    Created = 0,
    Started = 1,
    Stopping = 2,
    Stopped = 3,
    Aborted = 4,
};

struct BluetoothLEAdvertisement {
    std::string LocalName;
    std::vector<Guid> ServiceUuids;
};

// An advertisement passes when every part set here matches: the exact local name, and every
// listed service UUID being advertised.
struct BluetoothLEAdvertisementFilter {
    std::optional<std::string> LocalName;
    std::vector<Guid> ServiceUuids;
};

struct BluetoothLEAdvertisementReceivedEventArgs {
    std::uint64_t BluetoothAddress = 0;
    std::int16_t RawSignalStrengthInDBm = 0;
    BluetoothLEAdvertisement Advertisement;
    WallTime Timestamp;
};

struct BluetoothLEAdvertisementWatcherStoppedEventArgs {
    BluetoothError Error = BluetoothError::Success;
};

class IAdvertisementWatcher {
public:
    virtual ~IAdvertisementWatcher() = default;
    [[nodiscard]] virtual BluetoothLEScanningMode ScanningMode() const = 0;
    virtual void SetScanningMode(BluetoothLEScanningMode mode) = 0;
    [[nodiscard]] virtual BluetoothLEAdvertisementFilter AdvertisementFilter() const = 0;
    virtual void SetAdvertisementFilter(BluetoothLEAdvertisementFilter filter) = 0;
    [[nodiscard]] virtual BluetoothLEAdvertisementWatcherStatus Status() const = 0;
    // Start without a radio that is on ends in Aborted (with Stopped raised).
    virtual void Start() = 0;
    virtual void Stop() = 0;
    [[nodiscard]] virtual Event<const BluetoothLEAdvertisementReceivedEventArgs&>& Received() = 0;
    [[nodiscard]] virtual Event<const BluetoothLEAdvertisementWatcherStoppedEventArgs&>&
    Stopped() = 0;
};

}  // namespace plat::bluetooth
