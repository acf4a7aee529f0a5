#pragma once

// The race of pairing-object requests that the manager (one per candidate) and the LE
// provider (one per way) run: the first request to succeed wins; a failure counts only when it
// is the last request left. Requests not taken are abandoned: a late wrapper is disposed and a
// late failure logged.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "BluetoothPairing/DevicePairingProviders.h"
#include "plat/Cancellation.h"
#include "plat/Task.h"

namespace Brindlewave::Bluetooth::Pairing {

using PairingRequest = plat::Task<std::shared_ptr<IDevicePairingWrapper>>;

struct PairingRaceWinner {
    std::size_t index = 0;
    std::shared_ptr<IDevicePairingWrapper> wrapper;
};

class PairingRace {
public:
    PairingRace() = delete;
    using Starter = std::function<PairingRequest(std::size_t, plat::CancellationToken)>;

    // Starts `count` requests, each with the race's own token, and races them. `onCompleted`
    // hears the index of each request as it completes. However the race ends, its token is
    // cancelled, so the requests that lost stop; `outer` cancels it too. No requests fail with
    // BtPairingException(PairingDeviceNotFound).
    [[nodiscard]] static plat::Task<PairingRaceWinner> Run(
        std::size_t count, Starter start, std::function<void(std::size_t)> onCompleted,
        plat::CancellationToken outer = plat::CancellationToken::None());
    [[nodiscard]] static plat::Task<PairingRaceWinner> FirstSuccessful(
        std::vector<PairingRequest> requests, std::function<void(std::size_t)> onCompleted);
    // Disposes what the request yields, whenever it does.
    static void Abandon(PairingRequest request);
    // Disposes the wrapper if it holds a resource.
    static void DisposeWrapper(const std::shared_ptr<IDevicePairingWrapper>& wrapper);
};

}  // namespace Brindlewave::Bluetooth::Pairing
