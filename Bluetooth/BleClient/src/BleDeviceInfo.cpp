/*
 * Formats a device's optional name and id for logs and decides whether two descriptions match.
 */
#include "BleClient/BleDeviceInfo.h"

namespace Brindlewave::Bluetooth::BleClient {

std::string BleDeviceInfo::ToString() const {
    return "Name=" + _name.value_or("") + ", DeviceId=" + _deviceId.value_or("");
}

// A matching name is enough; ids are compared only when names differ.
bool BleDeviceInfo::Equals(const BleDeviceInfo& other) const {
    if (!_name && !_deviceId) {
        return false;
    }
    if (_name == other._name) {
        return true;
    }
    return _deviceId && other._deviceId && *_deviceId == *other._deviceId;
}

}  // namespace Brindlewave::Bluetooth::BleClient
