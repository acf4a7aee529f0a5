#pragma once

// The PC's radios and its Bluetooth adapter.

#include <cstdint>
#include <memory>
#include <string>

#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/bluetooth/BluetoothTypes.h"

namespace plat::bluetooth {

enum class RadioKind : std::int32_t {
    Other = 0,
    WiFi = 1,
    MobileBroadband = 2,
    Bluetooth = 3,
    FM = 4
};

enum class RadioState : std::int32_t { Unknown = 0, On = 1, Off = 2, Disabled = 3 };

enum class RadioAccessStatus : std::int32_t {
    Unspecified = 0,
    Allowed = 1,
    DeniedByUser = 2,
    DeniedBySystem = 3,
};

class IRadio {
public:
    virtual ~IRadio() = default;
    [[nodiscard]] virtual RadioKind Kind() const = 0;
    [[nodiscard]] virtual std::string Name() const = 0;
    [[nodiscard]] virtual RadioState State() const = 0;
    [[nodiscard]] virtual Task<RadioAccessStatus> SetStateAsync(RadioState state) = 0;
    [[nodiscard]] virtual Event<>& StateChanged() = 0;
};

class IBluetoothAdapter {
public:
    virtual ~IBluetoothAdapter() = default;
    [[nodiscard]] virtual std::string DeviceId() const = 0;
    [[nodiscard]] virtual std::uint64_t BluetoothAddress() const = 0;
    [[nodiscard]] virtual bool IsClassicSupported() const = 0;
    [[nodiscard]] virtual bool IsLowEnergySupported() const = 0;
    // Null when the adapter has no radio.
    [[nodiscard]] virtual Task<std::shared_ptr<IRadio>> GetRadioAsync() = 0;
};

}  // namespace plat::bluetooth
