#pragma once

// The tests that pick one device out of many: over pairing candidates by exact name or by an
// advertised service UUID, and over the platform's device information by name with the white
// space around it ignored, also restricted to raw LE devices. Pure apart from their (private)
// logging; any thread.

#include <functional>
#include <memory>
#include <string>

#include "BluetoothPairing/PairingTypes.h"
#include "plat/Guid.h"
#include "plat/devices/DeviceInformation.h"

namespace Brindlewave::Bluetooth::Pairing {

using PairingDevicePredicate = std::function<bool(const PairingDeviceInfo&)>;
using DeviceInformationPredicate = std::function<bool(const plat::devices::DeviceInformation&)>;

class IPairingDevicePredicateProvider {
public:
    virtual ~IPairingDevicePredicateProvider() = default;
    [[nodiscard]] virtual PairingDevicePredicate GetMatchNamePredicate(std::string searchName) = 0;
    [[nodiscard]] virtual PairingDevicePredicate GetMatchUuidPredicate(plat::Guid uuid) = 0;
    [[nodiscard]] virtual DeviceInformationPredicate GetByNamePredicate(std::string name) = 0;
    [[nodiscard]] virtual DeviceInformationPredicate GetRawBleByNamePredicate(std::string name) = 0;
};

class PairingDevicePredicateProvider final : public IPairingDevicePredicateProvider {
public:
    [[nodiscard]] PairingDevicePredicate GetMatchNamePredicate(std::string searchName) override;
    [[nodiscard]] PairingDevicePredicate GetMatchUuidPredicate(plat::Guid uuid) override;
    [[nodiscard]] DeviceInformationPredicate GetByNamePredicate(std::string name) override;
    [[nodiscard]] DeviceInformationPredicate GetRawBleByNamePredicate(std::string name) override;
};

}  // namespace Brindlewave::Bluetooth::Pairing
