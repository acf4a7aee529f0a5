#pragma once

// Finds the device of the other transport that is the same phone as a given candidate. Two
// ways behind one interface: by name (the name the Bluetooth stack keeps in the registry for
// the device's address, or the device's name), for builds below 22621; and by the container id
// that newer builds give both devices of one phone.
//
// Stateless between calls; calls may overlap and run on whatever thread resumes their awaits.
// A retrying search repeats its pass every PASS_INTERVAL until a match or its token; a
// cancellation yields none, never a failure. Enumeration failures propagate.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BluetoothPairing/PairingTypes.h"
#include "Utils/Registry/RegistryHelper.h"
#include "plat/Cancellation.h"
#include "plat/Task.h"
#include "plat/devices/DeviceEnumeration.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::Pairing {

using DualPairingReferencePoint = std::optional<std::vector<plat::devices::DeviceInformation>>;

class IDualPairingDeviceProvider {
public:
    virtual ~IDualPairingDeviceProvider() = default;
    // The classic devices listed before a pairing, for the new-device rule; may be none.
    [[nodiscard]] virtual plat::Task<DualPairingReferencePoint>
    PrepareDualPairingReferencePoint() = 0;
    // One pass; null when nothing matches.
    [[nodiscard]] virtual plat::Task<std::shared_ptr<PairingDeviceInfo>> FindMatchingDevice(
        std::shared_ptr<PairingDeviceInfo> deviceInfo) = 0;
    // Passes until a match or the token; null when cancelled.
    [[nodiscard]] virtual plat::Task<std::shared_ptr<PairingDeviceInfo>> WaitForMatchingDevice(
        std::shared_ptr<PairingDeviceInfo> deviceInfo,
        DualPairingReferencePoint dualPairingReferencePoint,
        plat::CancellationToken cancellationToken) = 0;
};

// What both ways share: the other transport's selector, the pause between passes and the
// tie-break among several matches.
class DualPairingSearch {
public:
    static constexpr std::chrono::milliseconds PASS_INTERVAL{2000};

    DualPairingSearch() = delete;
    // The selector of the transport that `source` is not on.
    [[nodiscard]] static std::string OtherTransportSelector(const PairingDeviceInfo& source);
    // The first match listed under the source's adapter, else the first match.
    [[nodiscard]] static std::shared_ptr<PairingDeviceInfo> PickMatch(
        const PairingDeviceInfo& source, const std::vector<std::shared_ptr<PairingDeviceInfo>>& matches);
    // Waits PASS_INTERVAL; the token ends the pause early without failing.
    [[nodiscard]] static plat::Task<void> PauseBetweenPasses(plat::CancellationToken token);
};

class DualPairingDeviceProvider final : public IDualPairingDeviceProvider {
public:
    static constexpr const char* DEVICES_REGISTRY_KEY =
        "SYSTEM\\CurrentControlSet\\Services\\BTHPORT\\Parameters\\Devices\\";
    static constexpr const char* DEVICE_NAME_VALUE = "Name";

    explicit DualPairingDeviceProvider(std::shared_ptr<Utils::Registry::RegistryHelper> registryHelper);
    // The registry reader is the container's "registryHelper".
    [[nodiscard]] static std::shared_ptr<DualPairingDeviceProvider> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<DualPairingReferencePoint> PrepareDualPairingReferencePoint() override;
    [[nodiscard]] plat::Task<std::shared_ptr<PairingDeviceInfo>> FindMatchingDevice(
        std::shared_ptr<PairingDeviceInfo> deviceInfo) override;
    [[nodiscard]] plat::Task<std::shared_ptr<PairingDeviceInfo>> WaitForMatchingDevice(
        std::shared_ptr<PairingDeviceInfo> deviceInfo,
        DualPairingReferencePoint dualPairingReferencePoint,
        plat::CancellationToken cancellationToken) override;

private:
    [[nodiscard]] plat::Task<std::shared_ptr<PairingDeviceInfo>> Search(
        std::shared_ptr<PairingDeviceInfo> source, bool retry, DualPairingReferencePoint reference,
        plat::CancellationToken token);
    [[nodiscard]] std::optional<std::string> ReadRegistryName(
        const plat::devices::DeviceInformation& device) const;

    const std::shared_ptr<Utils::Registry::RegistryHelper> _registryHelper;
};

class DualPairingDeviceProviderSV2 final : public IDualPairingDeviceProvider {
public:
    static constexpr const char* ContainerIdProp = "System.Devices.Aep.ContainerId";
    [[nodiscard]] static const std::vector<std::string>& AdditionalProperties();

    DualPairingDeviceProviderSV2();
    [[nodiscard]] static std::shared_ptr<DualPairingDeviceProviderSV2> Create(
        plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<DualPairingReferencePoint> PrepareDualPairingReferencePoint() override;
    [[nodiscard]] plat::Task<std::shared_ptr<PairingDeviceInfo>> FindMatchingDevice(
        std::shared_ptr<PairingDeviceInfo> deviceInfo) override;
    [[nodiscard]] plat::Task<std::shared_ptr<PairingDeviceInfo>> WaitForMatchingDevice(
        std::shared_ptr<PairingDeviceInfo> deviceInfo,
        DualPairingReferencePoint dualPairingReferencePoint,
        plat::CancellationToken cancellationToken) override;

private:
    [[nodiscard]] static plat::Task<std::shared_ptr<PairingDeviceInfo>> Search(
        std::shared_ptr<PairingDeviceInfo> source, bool retry, plat::CancellationToken token);
};

}  // namespace Brindlewave::Bluetooth::Pairing
