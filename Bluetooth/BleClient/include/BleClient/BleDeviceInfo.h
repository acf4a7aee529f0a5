#pragma once

// The phone's identity as the LE client knows it: a name, an LE device id, or both. Two values
// match when either the name or the id matches, so this is a matching rule rather than an
// equivalence, and the type has no hash: it is never a key.

#include <optional>
#include <string>

namespace Brindlewave::Bluetooth::BleClient {

class BleDeviceInfo {
public:
    BleDeviceInfo(std::optional<std::string> name, std::optional<std::string> deviceId)
        : _name(std::move(name)), _deviceId(std::move(deviceId)) {}

    [[nodiscard]] const std::optional<std::string>& Name() const noexcept { return _name; }
    [[nodiscard]] const std::optional<std::string>& DeviceId() const noexcept { return _deviceId; }

    // "Name=<name>, DeviceId=<id>", a missing field as empty text.
    [[nodiscard]] std::string ToString() const;

    // False when both of this value's fields are missing; otherwise true when the names are
    // equal (two missing names count as equal) or both ids are present and equal.
    [[nodiscard]] bool Equals(const BleDeviceInfo& other) const;
    friend bool operator==(const BleDeviceInfo& a, const BleDeviceInfo& b) { return a.Equals(b); }

private:
    std::optional<std::string> _name;
    std::optional<std::string> _deviceId;
};

}  // namespace Brindlewave::Bluetooth::BleClient
