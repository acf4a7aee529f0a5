#pragma once

// Runs the platform's device enumeration for script: every device matching a selector, or one
// device by id, as DeviceInfoWrapper snapshots. The extended forms add, for Bluetooth LE
// devices, the UUIDs of the device's GATT services, read by opening the device.
//
// Threads: each operation returns at once; its work runs on the Bluetooth thread and completes
// the operation from inside a catch, so any failure (the enumeration, a selector the platform
// cannot read, a lookup) fails it. The GATT read of a device is a job of its own on that
// thread, queued and awaited, never blocked on. No state, no lock.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LinkdeckBtPwa/WebObjects/DeviceInfoWrapper.h"
#include "plat/Guid.h"
#include "plat/Task.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects {

class DeviceInfoProvider final {
public:
    using Wrapper = std::shared_ptr<DeviceInfoWrapper>;
    // The platform's protocol id of Bluetooth LE association endpoints.
    static const plat::Guid BleProtocolId;

    [[nodiscard]] static std::shared_ptr<DeviceInfoProvider> Create();
    [[nodiscard]] static std::shared_ptr<DeviceInfoProvider> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<std::vector<Wrapper>> FindAllDevices(std::string selector) const;
    [[nodiscard]] plat::Task<std::vector<Wrapper>> FindAllDevices2(std::string selector) const;
    // Null for an id the platform does not know.
    [[nodiscard]] plat::Task<Wrapper> GetDeviceById(std::string deviceId) const;
    [[nodiscard]] plat::Task<Wrapper> GetDeviceById2(std::string deviceId) const;
    [[nodiscard]] plat::Task<Wrapper> GetDeviceByIdInternal(std::string deviceId, bool extendedInfo) const;

private:
    [[nodiscard]] static plat::Task<std::vector<Wrapper>> FindAllDevicesInternal(std::string selector,
                                                                                bool extendedInfo);
    [[nodiscard]] static plat::Task<Wrapper> LookUp(std::string deviceId, bool extendedInfo);
    [[nodiscard]] static plat::Task<Wrapper> GetDeviceWithExtendedInfo(plat::devices::DeviceInformation device);
    [[nodiscard]] static plat::Task<std::vector<std::string>> GetBleDeviceServices(std::string id);
    [[nodiscard]] static plat::Task<std::vector<std::string>> ReadBleDeviceServices(std::string id);
};

}  // namespace LinkdeckBtPwa::WebObjects
