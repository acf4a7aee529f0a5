#pragma once

// A device of the pairing manager as script sees it: a read-only snapshot taken when the
// object is made. Script gets these from GetDevices and DevicePaired and hands lists of them
// back to PairWithAnyDevice; it cannot make one itself.

#include <cstdint>
#include <string>
#include <vector>

#include "BluetoothPairing/PairingTypes.h"

namespace LinkdeckBtPwa::WebObjects::Pairing::Model {

class PairingDeviceInfoUwp final {
public:
    explicit PairingDeviceInfoUwp(const Brindlewave::Bluetooth::Pairing::PairingDeviceInfo& info);

    [[nodiscard]] const std::string& Id() const noexcept { return _id; }
    [[nodiscard]] const std::string& Name() const noexcept { return _name; }
    [[nodiscard]] bool Paired() const noexcept { return _paired; }
    // 0 classic, 1 LE.
    [[nodiscard]] std::int32_t Type() const noexcept { return _type; }
    // Lower-case 8-4-4-4-12 text, in the manager's order.
    [[nodiscard]] const std::vector<std::string>& ServiceUuids() const noexcept {
        return _serviceUuids;
    }

private:
    std::string _id;
    std::string _name;
    bool _paired;
    std::int32_t _type;
    std::vector<std::string> _serviceUuids;
};

}  // namespace LinkdeckBtPwa::WebObjects::Pairing::Model
