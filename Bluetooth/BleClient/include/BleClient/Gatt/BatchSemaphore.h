#pragma once

// The notification service's throttle: units are taken one at a time and come back only in
// whole batches. With a batch of N, at most N holders run at once, and only after N releases
// do all taken units return together, so work goes in batches of N, not as a sliding window.
//
// Threads: waits may start from any thread. Release and Reset count without a lock of their
// own: their callers serialise them (the service releases under its lock and resets while
// setting up).

#include <cstdint>
#include <memory>
#include <optional>

#include "BleClient/Gatt/AsyncSemaphore.h"
#include "plat/IDisposable.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

class BatchSemaphore final : public plat::IDisposable {
public:
    explicit BatchSemaphore(std::int32_t batchCount);

    // True when a unit was taken, false when the time-out passed first (nothing taken), none
    // (after an "ex=" line) when the wait was cancelled or the semaphore disposed.
    [[nodiscard]] plat::Task<std::optional<bool>> WaitAsync(std::int32_t millisecondsTimeout,
                                                            plat::CancellationToken token);
    // Counts one finished holder; every N-th gives back all taken units.
    void Release();
    // Counts anew from zero and gives back all taken units.
    void Reset();
    void Dispose() override;

    [[nodiscard]] std::int32_t FreeUnits() const { return _semaphore->CurrentCount(); }

private:
    [[nodiscard]] static plat::Task<std::optional<bool>> Wait(
        std::shared_ptr<AsyncSemaphore> semaphore, std::int32_t millisecondsTimeout,
        plat::CancellationToken token);
    void ReleaseAllSemaphore();

    const std::shared_ptr<AsyncSemaphore> _semaphore;
    const std::int32_t _batchCount;
    std::int32_t _count = 0;
};

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
