#include "PairingRace.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "BluetoothUtils/Factories/AbandonedOperations.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "plat/TaskCombinators.h"

namespace Brindlewave::Bluetooth::Pairing {

namespace {
plat::Task<std::shared_ptr<plat::IDisposable>> AsDisposable(PairingRequest request) {
    const auto wrapper = co_await request.ConfigureAwait(false);
    co_return std::dynamic_pointer_cast<plat::IDisposable>(wrapper);
}
}  // namespace

plat::Task<PairingRaceWinner> PairingRace::Run(std::size_t count, Starter start,
                                               std::function<void(std::size_t)> onCompleted,
                                               plat::CancellationToken outer) {
    auto source = plat::CancellationTokenSource::CreateLinked({outer});
    std::vector<PairingRequest> requests;
    for (std::size_t index = 0; index < count; ++index) {
        requests.push_back(start(index, source.Token()));
    }
    std::exception_ptr failure;
    PairingRaceWinner winner;
    try {
        winner = co_await FirstSuccessful(std::move(requests), std::move(onCompleted));
    } catch (...) {
        failure = std::current_exception();
    }
    source.Cancel();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return winner;
}

plat::Task<PairingRaceWinner> PairingRace::FirstSuccessful(
    std::vector<PairingRequest> requests, std::function<void(std::size_t)> onCompleted) {
    if (requests.empty()) {
        throw BtPairingException(BtPairingError::PairingDeviceNotFound);
    }
    std::vector<std::size_t> remaining(requests.size());
    std::iota(remaining.begin(), remaining.end(), std::size_t{0});
    while (true) {
        std::vector<PairingRequest> pending;
        for (const auto index : remaining) {
            pending.push_back(requests[index]);
        }
        const auto done = co_await plat::WhenAny(std::move(pending));
        const auto position = std::find_if(remaining.begin(), remaining.end(),
                                           [&](std::size_t index) { return requests[index] == done; });
        const auto index = *position;
        remaining.erase(position);
        if (onCompleted) {
            onCompleted(index);
        }
        if (done.IsCompletedSuccessfully() || remaining.empty()) {
            for (const auto other : remaining) {
                Abandon(requests[other]);
            }
            auto wrapper = co_await done;
            co_return PairingRaceWinner{index, std::move(wrapper)};
        }
        Tasks::TaskCancellationExtensions::IgnoreUnawaitedTask(done);
    }
}

void PairingRace::Abandon(PairingRequest request) {
    AbandonedOperations::DisposeLate(AsDisposable(std::move(request)));
}

void PairingRace::DisposeWrapper(const std::shared_ptr<IDevicePairingWrapper>& wrapper) {
    if (const auto disposable = std::dynamic_pointer_cast<plat::IDisposable>(wrapper)) {
        disposable->Dispose();
    }
}

}  // namespace Brindlewave::Bluetooth::Pairing
