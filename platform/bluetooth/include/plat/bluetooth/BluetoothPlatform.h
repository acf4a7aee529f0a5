#pragma once

// The process's Bluetooth: device lookups and selectors, GATT sessions, the advertisement
// watcher, the radios and the adapter. `Platform()` is the installed implementation; the
// default one has no adapter and no radio (lookups answer none, opens give none).
// Completions and events come from the implementation's event context, never inline.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/Task.h"
#include "plat/bluetooth/Advertisement.h"
#include "plat/bluetooth/BluetoothDevice.h"
#include "plat/bluetooth/Gatt.h"
#include "plat/bluetooth/Radio.h"

namespace plat::bluetooth {

// Association-endpoint property names and protocol ids the selectors and records use.
namespace AepProperties {
inline constexpr const char* DeviceAddress = "System.Devices.Aep.DeviceAddress";
inline constexpr const char* ContainerId = "System.Devices.Aep.ContainerId";
inline constexpr const char* ProtocolId = "System.Devices.Aep.ProtocolId";
inline constexpr const char* IsPaired = "System.Devices.Aep.IsPaired";
inline constexpr const char* IsConnected = "System.Devices.Aep.IsConnected";
inline constexpr const char* SignalStrength = "System.Devices.Aep.SignalStrength";
inline constexpr const char* IsConnectable = "System.Devices.Aep.Bluetooth.Le.IsConnectable";
inline constexpr const char* CodMajor = "System.Devices.Aep.Bluetooth.Cod.Major";
inline constexpr const char* CodMinor = "System.Devices.Aep.Bluetooth.Cod.Minor";
inline constexpr const char* DeviceContainerId = "System.Devices.ContainerId";
inline constexpr const char* DeviceInstanceId = "System.Devices.DeviceInstanceId";
inline constexpr const char* ClassicProtocolId = "{e0cbf06c-cd8b-4647-bb8a-263b43f0f974}";
inline constexpr const char* LowEnergyProtocolId = "{bb7bb05e-5972-42b5-94fc-76eaa7084d49}";
}  // namespace AepProperties

// Device selectors, as query text for device enumeration.
namespace Selectors {
[[nodiscard]] std::string Classic();
[[nodiscard]] std::string ClassicFromPairingState(bool paired);
[[nodiscard]] std::string ClassicFromConnectionStatus(BluetoothConnectionStatus status);
[[nodiscard]] std::string ClassicFromClassOfDevice(BluetoothClassOfDevice classOfDevice);
[[nodiscard]] std::string LowEnergy();
[[nodiscard]] std::string LowEnergyFromPairingState(bool paired);
[[nodiscard]] std::string LowEnergyFromConnectionStatus(BluetoothConnectionStatus status);
}  // namespace Selectors

class IBluetoothPlatform {
public:
    virtual ~IBluetoothPlatform() = default;

    // A new object per call; none for an unknown id or address. An empty or malformed id
    // fails with ArgumentException.
    [[nodiscard]] virtual Task<std::shared_ptr<IBluetoothDevice>> BluetoothDeviceFromIdAsync(
        std::string deviceId) = 0;
    [[nodiscard]] virtual Task<std::shared_ptr<IBluetoothDevice>>
    BluetoothDeviceFromBluetoothAddressAsync(std::uint64_t address) = 0;
    [[nodiscard]] virtual Task<std::shared_ptr<IBluetoothLEDevice>> BluetoothLEDeviceFromIdAsync(
        std::string deviceId) = 0;
    [[nodiscard]] virtual Task<std::shared_ptr<IBluetoothLEDevice>>
    BluetoothLEDeviceFromBluetoothAddressAsync(std::uint64_t address) = 0;

    // Null when no session can be had for the device.
    [[nodiscard]] virtual Task<std::shared_ptr<IGattSession>> GattSessionFromDeviceIdAsync(
        std::string deviceId) = 0;

    [[nodiscard]] virtual std::shared_ptr<IAdvertisementWatcher> CreateAdvertisementWatcher() = 0;
    [[nodiscard]] virtual Task<std::vector<std::shared_ptr<IRadio>>> GetRadiosAsync() = 0;
    // Null without an adapter.
    [[nodiscard]] virtual Task<std::shared_ptr<IBluetoothAdapter>> GetDefaultAdapterAsync() = 0;
};

// The installed platform; never null.
[[nodiscard]] std::shared_ptr<IBluetoothPlatform> Platform();
// Installs `platform` (null: the default without adapter) and returns the one it replaced.
std::shared_ptr<IBluetoothPlatform> SetPlatform(std::shared_ptr<IBluetoothPlatform> platform);

// The platform of a machine without Bluetooth.
[[nodiscard]] std::shared_ptr<IBluetoothPlatform> CreateNoAdapterPlatform();

// Installs a platform for a scope (tests, the simulator).
class ScopedBluetoothPlatform {
public:
    explicit ScopedBluetoothPlatform(std::shared_ptr<IBluetoothPlatform> platform)
        : previous_(SetPlatform(std::move(platform))) {}
    ~ScopedBluetoothPlatform() { SetPlatform(std::move(previous_)); }
    ScopedBluetoothPlatform(const ScopedBluetoothPlatform&) = delete;
    ScopedBluetoothPlatform& operator=(const ScopedBluetoothPlatform&) = delete;

private:
    std::shared_ptr<IBluetoothPlatform> previous_;
};

}  // namespace plat::bluetooth
