#pragma once

// What each kind of pairing watcher looks for: the device selector, the properties to request
// beside the signal strength, and the candidate record of a listed device. Stateless apart
// from the LE provider's auxiliary scanner; any thread.

#include <memory>
#include <string>
#include <vector>

#include "BluetoothPairing/AuxiliaryScanners.h"
#include "BluetoothPairing/PairingTypes.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::Pairing {

// Classic phones (smartphone class of device).
class BluetoothPairingInfoProvider final : public IPairingInfoProvider {
public:
    [[nodiscard]] std::string GetDeviceSelector() override;
    [[nodiscard]] std::vector<std::string> GetRequiredProperties() override;
    [[nodiscard]] std::shared_ptr<PairingDeviceInfo> GetPairingInfo(
        const plat::devices::DeviceInformation& deviceInfo) override;
};

// Connectable LE association endpoints, with the service UUIDs the auxiliary scanner heard
// from each device's address.
class BlePairingInfoProvider final : public IPairingInfoProvider {
public:
    static constexpr const char* LE_DEVICE_SELECTOR =
        "System.Devices.DevObjectType:=5 AND System.Devices.Aep.ProtocolId:="
        "\"{BB7BB05E-5972-42B5-94FC-76EAA7084D49}\""
        " AND System.Devices.Aep.Bluetooth.Le.IsConnectable:=System.StructuredQueryType.Boolean#True";

    explicit BlePairingInfoProvider(std::shared_ptr<BleAuxiliaryScanner> auxiliaryScanner);
    // The scanner is the container's shared "auxiliaryScanner".
    [[nodiscard]] static std::shared_ptr<BlePairingInfoProvider> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] std::string GetDeviceSelector() override;
    [[nodiscard]] std::vector<std::string> GetRequiredProperties() override;
    [[nodiscard]] std::shared_ptr<PairingDeviceInfo> GetPairingInfo(
        const plat::devices::DeviceInformation& deviceInfo) override;

private:
    const std::shared_ptr<BleAuxiliaryScanner> _auxiliaryScanner;
};

}  // namespace Brindlewave::Bluetooth::Pairing
