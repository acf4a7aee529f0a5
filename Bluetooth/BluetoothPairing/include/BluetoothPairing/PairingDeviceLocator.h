#pragma once

// Waits until a pairing device watcher lists exactly one candidate that passes a test. The
// wait ends at the first publish that shows any match: one match is the result, several give
// none rather than waiting for the ambiguity to clear. A cancelled token gives none.
//
// One shared instance. Each wait keeps its own pending result, test and handler registration,
// so overlapping waits cannot clear each other's state; the handler is detached however the
// wait ends, and a publish that arrives after that changes nothing.

#include <memory>

#include "BluetoothPairing/PairingDevicePredicateProvider.h"
#include "BluetoothPairing/PairingDeviceWatcher.h"
#include "plat/Cancellation.h"
#include "plat/Task.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::Pairing {

class IPairingDeviceLocator {
public:
    virtual ~IPairingDeviceLocator() = default;
    // The single matching candidate, or null.
    [[nodiscard]] virtual plat::Task<std::shared_ptr<PairingDeviceInfo>> WaitForDevice(
        std::shared_ptr<IPairingDeviceWatcher> pairingDeviceWatcher,
        PairingDevicePredicate predicate, plat::CancellationToken cancellationToken) = 0;
};

class PairingDeviceLocator final : public IPairingDeviceLocator {
public:
    PairingDeviceLocator();
    [[nodiscard]] static std::shared_ptr<PairingDeviceLocator> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<std::shared_ptr<PairingDeviceInfo>> WaitForDevice(
        std::shared_ptr<IPairingDeviceWatcher> pairingDeviceWatcher,
        PairingDevicePredicate predicate, plat::CancellationToken cancellationToken) override;

private:
    struct Wait;
    static void OnDevicesChanged(const std::shared_ptr<Wait>& wait);
};

}  // namespace Brindlewave::Bluetooth::Pairing
